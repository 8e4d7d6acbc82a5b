/*
 * Turns the bytes of a compiled gettext catalogue into a lookup of translations, and works out
 * from the locale's variables which languages to try. Loading checks the tables, the texts' bounds
 * and ends, the order of the keys and the header before a catalogue is handed out. The lookups
 * rely on that: they read words and texts without bounds checks and search by halves. Words go
 * through one reader that undoes the file's byte order, and the plural rule taken from the header
 * later picks the form for a count.
 */
#include "text/mo_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace nopeustesti {

namespace {

// Both values are compared with the first word read as little-endian. The second is the first with
// its four bytes reversed, so meeting it means that the file's words are big-endian.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
// The header's words: magic, revision, count, originals' table, translations' table.
constexpr std::size_t kHeaderBytes = 5 * 4;

// Reverses the four bytes: 0x950412de becomes 0xde120495.
std::uint32_t swapped(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) | (value << 24);
}

// Needs at + 4 to lie within bytes. The step through unsigned char keeps a byte of 0x80 or more
// from being sign-extended over the higher bits.
std::uint32_t littleEndianWord(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

std::string lowered(std::string_view text) {
  std::string result;
  for (const char c : text) {
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

// The value of a header field ("Plural-Forms: ..." up to its line's end), or nullopt.
std::optional<std::string_view> headerField(std::string_view header, std::string_view name) {
  std::size_t line = 0;
  while (line < header.size()) {
    std::size_t end = header.find('\n', line);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view text = header.substr(line, end - line);
    // The colon must follow the name at once, so a longer field name that merely begins with this
    // one does not match. Case counts.
    if (text.size() > name.size() && text.substr(0, name.size()) == name &&
        text[name.size()] == ':') {
      return text.substr(name.size() + 1);
    }
    line = end + 1;
  }
  return std::nullopt;
}

// The text after "key=" up to the next ';', with every blank taken out.
std::string assignment(std::string_view field, std::string_view key) {
  // Takes the first place where key stands, even inside a longer word. "plural=" still skips past
  // "nplurals=2", where an s stands before the equals sign.
  const std::size_t at = field.find(key);
  if (at == std::string_view::npos) return {};
  std::string value;
  for (std::size_t i = at + key.size(); i < field.size() && field[i] != ';'; ++i) {
    if (!std::isspace(static_cast<unsigned char>(field[i]))) value += field[i];
  }
  return value;
}

// Recognises a rule by its text instead of evaluating it: blanks are already gone, so "(n != 1)"
// arrives as "(n!=1)" and loses its brackets below. An equivalent rule written differently gives
// nullopt, and fromBytes then refuses the catalogue.
std::optional<MoCatalogue::PluralRule> pluralRuleOf(std::string_view header) {
  const auto field = headerField(header, "Plural-Forms");
  if (!field) return MoCatalogue::PluralRule::kOneAndOthers;
  const std::string forms = assignment(*field, "nplurals=");
  std::string rule = assignment(*field, "plural=");
  while (rule.size() >= 2 && rule.front() == '(' && rule.back() == ')') {
    rule = rule.substr(1, rule.size() - 2);
  }
  if (forms == "1" && rule == "0") return MoCatalogue::PluralRule::kOneForm;
  if (forms == "2" && rule == "n!=1") return MoCatalogue::PluralRule::kOneAndOthers;
  if (forms == "2" && rule == "n>1") return MoCatalogue::PluralRule::kOneOrNoneAndOthers;
  return std::nullopt;
}

// A header that names no character set passes as UTF-8. The field is lowered first because the
// comparisons below are exact.
bool utf8Charset(std::string_view header) {
  const auto field = headerField(header, "Content-Type");
  if (!field) return true;
  const std::string type = lowered(*field);
  const std::size_t at = type.find("charset=");
  if (at == std::string::npos) return true;
  std::string charset = assignment(type.substr(at), "charset=");
  return charset == "utf-8" || charset == "utf8";
}

// "fi" from "fi_FI", nothing from a name without a territory.
void addWithLanguageAlone(std::vector<std::string>& languages, std::string name) {
  // The order of the cuts is free, as each removes everything from its mark on: fi_FI.UTF-8@euro
  // becomes fi_FI.UTF-8, then fi_FI.
  const std::size_t modifier = name.find('@');
  if (modifier != std::string::npos) name.erase(modifier);
  const std::size_t codeset = name.find('.');
  if (codeset != std::string::npos) name.erase(codeset);
  if (name.empty()) return;
  // A name already listed keeps its earlier, better place.
  const auto add = [&languages](const std::string& one) {
    if (std::find(languages.begin(), languages.end(), one) == languages.end()) {
      languages.push_back(one);
    }
  };
  add(name);
  const std::size_t territory = name.find('_');
  if (territory != std::string::npos) add(name.substr(0, territory));
}

}  // namespace

std::vector<std::string> catalogueLanguages(const LocaleVariables& variables,
                                            const std::string& system_language) {
  std::string locale = !variables.lc_all.empty()        ? variables.lc_all
                       : !variables.lc_messages.empty() ? variables.lc_messages
                       : !variables.lang.empty()        ? variables.lang
                                                        : system_language;
  // LANGUAGE counts under every locale but C itself (C.UTF-8 included), and a C locale has no
  // catalogue of its own.
  if (locale == "C" || locale == "POSIX") return {};
  // With LANGUAGE "fi:sv" and the locale fi_FI.UTF-8 the result is fi, sv, fi_FI: the locale's own
  // "fi" is already there. Empty entries, as in "fi::sv", are dropped.
  std::vector<std::string> languages;
  std::size_t start = 0;
  const std::string& list = variables.language;
  while (start < list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    addWithLanguageAlone(languages, list.substr(start, end - start));
    start = end + 1;
  }
  // Without this test C.UTF-8 would lose its codeset and be added as a language named "C".
  if (locale.rfind("C.", 0) != 0 && locale.rfind("POSIX.", 0) != 0) {
    addWithLanguageAlone(languages, locale);
  }
  return languages;
}

MoCatalogue::MoCatalogue(std::vector<char> bytes, std::uint32_t count, std::uint32_t originals,
                         std::uint32_t translations, bool swapped)
    : bytes_(std::move(bytes)),
      count_(count),
      originals_(originals),
      translations_(translations),
      swapped_(swapped) {}

// Has no bounds check: fromBytes must have made sure that the four bytes exist.
std::uint32_t MoCatalogue::word(std::size_t at) const {
  const std::uint32_t value = littleEndianWord(bytes_, at);
  return swapped_ ? swapped(value) : value;
}

// An entry is eight bytes, the length and then the offset. For a table at 28, entry 2 has its
// length at 44 and its offset at 48.
MoCatalogue::Text MoCatalogue::textAt(std::uint32_t table, std::uint32_t index) const {
  const std::size_t at = static_cast<std::size_t>(table) + 8 * static_cast<std::size_t>(index);
  return {word(at), word(at + 4)};
}

std::string_view MoCatalogue::key(std::uint32_t index) const {
  const Text text = textAt(originals_, index);
  // A message with plural forms is its singular, a NUL and its plural: the singular is its key.
  const std::string_view whole(bytes_.data() + text.offset, text.length);
  // Without a NUL, find gives npos and the whole text is the key.
  return whole.substr(0, whole.find('\0'));
}

std::optional<MoCatalogue> MoCatalogue::fromBytes(std::vector<char> bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const std::uint32_t magic = littleEndianWord(bytes, 0);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  // Built with empty tables first, since word() needs the bytes and their order to read the real
  // numbers. The parameter has been moved from here, so the size below comes from the catalogue.
  MoCatalogue catalogue(std::move(bytes), 0, 0, 0, magic == kMagicSwapped);
  // Revision 0 and 1 share these tables; another major revision may not.
  if ((catalogue.word(4) >> 16) != 0) return std::nullopt;
  catalogue.count_ = catalogue.word(8);
  catalogue.originals_ = catalogue.word(12);
  catalogue.translations_ = catalogue.word(16);
  // The sums are made in 64 bits, where a huge count or offset cannot wrap round and pass for a
  // small one.
  const std::uint64_t size = catalogue.bytes_.size();
  const std::uint64_t table_bytes = 8 * static_cast<std::uint64_t>(catalogue.count_);
  if (catalogue.originals_ + table_bytes > size || catalogue.translations_ + table_bytes > size) {
    return std::nullopt;
  }
  for (std::uint32_t i = 0; i < catalogue.count_; ++i) {
    for (const std::uint32_t table : {catalogue.originals_, catalogue.translations_}) {
      const Text text = catalogue.textAt(table, i);
      // Every text ends with a NUL that its length does not count.
      if (static_cast<std::uint64_t>(text.offset) + text.length + 1 > size ||
          catalogue.bytes_[text.offset + text.length] != '\0') {
        return std::nullopt;
      }
    }
    // Strict order, which the binary search needs, also refuses two entries with the same key. The
    // previous key's bounds were checked in the round before.
    if (i > 0 && !(catalogue.key(i - 1) < catalogue.key(i))) return std::nullopt;
  }
  // The header is the translation of the empty message.
  if (const char* header = catalogue.find("")) {
    if (!utf8Charset(header)) return std::nullopt;
    const auto rule = pluralRuleOf(header);
    if (!rule) return std::nullopt;
    catalogue.plural_rule_ = *rule;
  }
  return catalogue;
}

std::optional<MoCatalogue> MoCatalogue::fromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return fromBytes(std::move(bytes));
}

// The range still to search is low up to but not including high, so an empty catalogue ends at
// once.
std::optional<std::uint32_t> MoCatalogue::indexOf(std::string_view message) const {
  std::uint32_t low = 0;
  std::uint32_t high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view here = key(middle);
    if (here == message) return middle;
    if (here < message) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

const char* MoCatalogue::find(std::string_view message) const {
  const auto index = indexOf(message);
  if (!index) return nullptr;
  const Text text = textAt(translations_, *index);
  // An empty translation counts as none. The pointer leads into bytes_ and is good only while the
  // catalogue keeps them; the NUL checked at loading ends the string.
  return text.length == 0 ? nullptr : bytes_.data() + text.offset;
}

const char* MoCatalogue::findPlural(std::string_view singular, unsigned long n) const {
  const auto index = indexOf(singular);
  if (!index) return nullptr;
  std::size_t form = 0;
  switch (plural_rule_) {
    case PluralRule::kOneForm:
      form = 0;
      break;
    case PluralRule::kOneAndOthers:
      form = n != 1 ? 1 : 0;
      break;
    case PluralRule::kOneOrNoneAndOthers:
      form = n > 1 ? 1 : 0;
      break;
  }
  // The forms stand one after another, each ending with a NUL.
  const Text text = textAt(translations_, *index);
  std::size_t at = text.offset;
  const std::size_t end = static_cast<std::size_t>(text.offset) + text.length;
  // Each round steps over one form. For "tiedosto", a NUL and "tiedostoa" (length 18), form 1
  // finds the NUL at 8 and starts at 9. A translation with too few forms gives nullptr.
  for (; form > 0; --form) {
    const char* nul = static_cast<const char*>(std::memchr(bytes_.data() + at, '\0', end - at));
    if (nul == nullptr) return nullptr;
    at = static_cast<std::size_t>(nul - bytes_.data()) + 1;
  }
  return at >= end ? nullptr : bytes_.data() + at;
}

}  // namespace nopeustesti
