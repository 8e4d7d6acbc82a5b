/*
 * Checks how MoCatalogue reads compiled gettext catalogues and how catalogueLanguages turns locale
 * settings into a list of languages. The first test parses the Finnish .po source with a small
 * reader of its own and looks up what it found in the .mo file built from it. The next tests build
 * catalogues in memory with moBytes, so that byte order, plural rule and damage can be chosen at
 * will. The last is a table of locale settings and the languages expected from them, and needs no
 * catalogue.
 */
#include "text/mo_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if !defined(NOPEUSTESTI_CATALOGUE_DIR) || !defined(NOPEUSTESTI_PO_DIR)
#error "NOPEUSTESTI_CATALOGUE_DIR and NOPEUSTESTI_PO_DIR come from tests/CMakeLists.txt"
#endif

namespace nopeustesti {
namespace {

// --- The real catalogue against its source ----------------------------------------------------

struct PoEntry {
  std::string id;
  // Empty for a message without plural forms; the test picks find or findPlural by this.
  std::string plural_id;
  std::vector<std::string> translations;  // one, or one a plural form
};

// Takes what stands between the first and the last quote and resolves its escapes: \n and \t
// become control characters, and another escaped character, such as \" or \\, stands for itself.
// The line must hold a quote, which the caller checks; with a single one the result is empty.
std::string unquoted(const std::string& line) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  std::string text;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (line[i] != '\\') {
      text += line[i];
      continue;
    }
    const char escaped = line[++i];
    text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
  }
  return text;
}

// The entries of a .po file, as msgfmt turns them into the catalogue: neither the header nor a
// fuzzy or obsolete one.
std::vector<PoEntry> poEntries(const std::string& file) {
  // A file that cannot be opened gives no entries and no error, so the caller has to check the
  // count.
  std::ifstream in(file);
  std::vector<PoEntry> entries;
  PoEntry entry;
  // Points at the string inside entry that quoted lines currently extend, or is null when there is
  // none. It has to be cleared whenever entry is replaced, since a translation's string goes away
  // with the old vector.
  std::string* text = nullptr;
  bool fuzzy = false;
  const auto finish = [&] {
    // The header is the entry with an empty id. The same check makes repeated blank lines
    // harmless, as they finish an entry that was never begun.
    if (!entry.id.empty() && !fuzzy) entries.push_back(entry);
    entry = PoEntry{};
    text = nullptr;
    fuzzy = false;
  };
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      finish();
    } else if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) {
      // Has to be tested before the general '#' branch below, which would otherwise swallow the
      // flag as a plain comment.
      fuzzy = true;
    } else if (line[0] == '#') {
      // Obsolete entries go here too, because their lines begin with "#~".
      continue;
    } else if (line.rfind("msgid_plural ", 0) == 0) {
      text = &entry.plural_id;
    } else if (line.rfind("msgid ", 0) == 0) {
      text = &entry.id;
    } else if (line.rfind("msgstr", 0) == 0) {
      // Serves both msgstr and msgstr[n]. The number in brackets is not read: the forms are
      // numbered by their order in the file.
      entry.translations.emplace_back();
      text = &entry.translations.back();
    } else if (line[0] != '"') {
      continue;
    }
    // Reached by keyword lines and by continuation lines alike, so a text split over several
    // quoted lines is joined without anything between the pieces.
    if (text != nullptr && line.find('"') != std::string::npos) *text += unquoted(line);
  }
  // The last entry may end with the file instead of a blank line.
  finish();
  return entries;
}

TEST(MoCatalogueTest, FindsEveryTranslationOfTheFinnishCatalogueAsItsSourceHasIt) {
  const auto catalogue = MoCatalogue::fromFile(std::string(NOPEUSTESTI_CATALOGUE_DIR) +
                                               "/fi/LC_MESSAGES/nopeustesti.mo");
  ASSERT_TRUE(catalogue.has_value());
  EXPECT_EQ(catalogue->pluralRule(), MoCatalogue::PluralRule::kOneAndOthers);
  const std::vector<PoEntry> entries = poEntries(std::string(NOPEUSTESTI_PO_DIR) + "/fi.po");
  // Without this, an unreadable source would leave the loop with nothing to compare and the test
  // would pass.
  ASSERT_GT(entries.size(), 100u);
  std::size_t plurals = 0;
  for (const PoEntry& entry : entries) {
    SCOPED_TRACE(entry.id);
    if (entry.plural_id.empty()) {
      // The null check comes first because the comparison below reads the result as a C string.
      ASSERT_NE(catalogue->find(entry.id), nullptr);
      EXPECT_EQ(catalogue->find(entry.id), entry.translations.at(0));
      continue;
    }
    ++plurals;
    ASSERT_EQ(entry.translations.size(), 2u);
    // 11 and 1000001 end in 1 but still take the second form, which tells n != 1 from a rule on
    // the last digit.
    for (const unsigned long n : {0ul, 1ul, 2ul, 11ul, 1000001ul}) {
      ASSERT_NE(catalogue->findPlural(entry.id, n), nullptr);
      EXPECT_EQ(catalogue->findPlural(entry.id, n), entry.translations.at(n != 1 ? 1 : 0)) << n;
    }
  }
  EXPECT_GT(plurals, 0u);
  EXPECT_EQ(catalogue->find("a message that no catalogue has"), nullptr);
  EXPECT_EQ(catalogue->findPlural("%d copy that no catalogue has", 2), nullptr);
}

// --- Catalogues made here, byte for byte ------------------------------------------------------

struct MoEntry {
  std::string original;     // "singular\0plural" for plural forms
  std::string translation;  // "form 0\0form 1"
};

// Overwrites four bytes that must already exist. 0x950412de becomes de 12 04 95 in little-endian
// order and 95 04 12 de in big-endian.
void putWord(std::vector<char>& bytes, std::size_t at, std::uint32_t value, bool big_endian) {
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t shift = big_endian ? 8 * (3 - i) : 8 * i;
    bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
  }
}

// A catalogue in msgfmt's layout, with the entries in the order given (msgfmt sorts them).
std::vector<char> moBytes(const std::vector<MoEntry>& entries, bool big_endian = false) {
  const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
  // The header is seven words, 28 bytes. The last two describe the optional hash table and stay
  // zero. Each table row is a length and an offset, 8 bytes, so four entries put the translations'
  // table at 60 and the first text at 92.
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * count;
  std::vector<char> bytes(translations + 8 * count, '\0');
  putWord(bytes, 0, 0x950412de, big_endian);
  putWord(bytes, 4, 0, big_endian);
  putWord(bytes, 8, count, big_endian);
  putWord(bytes, 12, originals, big_endian);
  putWord(bytes, 16, translations, big_endian);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (const auto& [table, text] : {std::pair{originals, &entries[i].original},
                                      std::pair{translations, &entries[i].translation}}) {
      putWord(bytes, table + 8 * i, static_cast<std::uint32_t>(text->size()), big_endian);
      // The offset is the current end of the bytes, so it must be written before the text is
      // appended. The length above leaves out the closing NUL but counts one between plural forms.
      putWord(bytes, table + 8 * i + 4, static_cast<std::uint32_t>(bytes.size()), big_endian);
      bytes.insert(bytes.end(), text->begin(), text->end());
      bytes.push_back('\0');
    }
  }
  return bytes;
}

std::string header(const std::string& plural_forms, const std::string& charset = "UTF-8") {
  return "Content-Type: text/plain; charset=" + charset + "\nPlural-Forms: " + plural_forms + "\n";
}

// The explicit lengths keep the inner NUL, at which a plain literal would be cut: 4 + 1 + 5 = 10
// here and 8 + 1 + 9 = 18 below.
const std::string kFile = std::string("file\0files", 10);
const std::string kFileForms = std::string("tiedosto\0tiedostoa", 18);

// Keep these in byte order when adding one: the reader refuses originals that are not sorted.
std::vector<MoEntry> sortedEntries(const std::string& header_text) {
  return {{"", header_text}, {"apple", "omena"}, {kFile, kFileForms}, {"pear", "päärynä"}};
}

TEST(MoCatalogueTest, ReadsBothByteOrdersAndFindsByBinarySearch) {
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian);
    const auto catalogue = MoCatalogue::fromBytes(
        moBytes(sortedEntries(header("nplurals=2; plural=(n != 1);")), big_endian));
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_STREQ(catalogue->find("apple"), "omena");
    EXPECT_STREQ(catalogue->find("pear"), "päärynä");
    EXPECT_STREQ(catalogue->findPlural("file", 1), "tiedosto");
    EXPECT_STREQ(catalogue->findPlural("file", 3), "tiedostoa");
    // The neighbours of every entry, below, between and above them all.
    for (const char* absent : {"aardvark", "apples", "banana", "filet", "zebra", "fil"}) {
      // "fil" and "filet" differ from "file" only in length, so a match on a common prefix would
      // show here.
      EXPECT_EQ(catalogue->find(absent), nullptr) << absent;
    }
  }
}

TEST(MoCatalogueTest, TakesThePluralFormThatTheHeaderRuleGives) {
  struct Case {
    std::string plural_forms;
    MoCatalogue::PluralRule rule;
    std::vector<std::pair<unsigned long, std::string>> forms;
  };
  const std::vector<Case> cases = {
      {"nplurals=2; plural=(n != 1);",
       MoCatalogue::PluralRule::kOneAndOthers,
       {{0, "tiedostoa"}, {1, "tiedosto"}, {2, "tiedostoa"}}},
      {"nplurals=2; plural=n>1;",
       MoCatalogue::PluralRule::kOneOrNoneAndOthers,
       {{0, "tiedosto"}, {1, "tiedosto"}, {2, "tiedostoa"}}},
      {"nplurals=1; plural=0;",
       MoCatalogue::PluralRule::kOneForm,
       {{0, "tiedosto"}, {1, "tiedosto"}, {7, "tiedosto"}}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.plural_forms);
    const auto catalogue = MoCatalogue::fromBytes(moBytes(sortedEntries(header(one.plural_forms))));
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_EQ(catalogue->pluralRule(), one.rule);
    // The catalogue holds two forms in each case, so under the one-form rule the second is present
    // but must not be chosen. A count of 0 is what separates the first two rules.
    for (const auto& [n, form] : one.forms) EXPECT_EQ(catalogue->findPlural("file", n), form) << n;
  }
  // Without a header, gettext's own rule: one, and the rest.
  const auto headless = MoCatalogue::fromBytes(moBytes({{"apple", "omena"}, {kFile, kFileForms}}));
  ASSERT_TRUE(headless.has_value());
  EXPECT_STREQ(headless->findPlural("file", 0), "tiedostoa");
  EXPECT_STREQ(headless->findPlural("file", 1), "tiedosto");
}

TEST(MoCatalogueTest, RefusesWhatItCannotReadRight) {
  const std::vector<char> good = moBytes(sortedEntries(header("nplurals=2; plural=(n != 1);")));
  // The undamaged bytes must be accepted first; otherwise the refusals below would prove nothing
  // about the damage.
  ASSERT_TRUE(MoCatalogue::fromBytes(good).has_value());

  std::vector<std::pair<std::string, std::vector<char>>> bad;
  bad.emplace_back("too short for a header", std::vector<char>(good.begin(), good.begin() + 12));
  auto magic = good;
  magic[0] = 0x12;
  bad.emplace_back("another magic number", magic);
  auto revision = good;
  // The major revision is the upper half of the word, so this is major 1, minor 0.
  putWord(revision, 4, 0x00010000, false);
  bad.emplace_back("another major revision", revision);
  auto table = good;
  // The table begins inside the file, 4 bytes before its end, but its four rows need 32.
  putWord(table, 16, static_cast<std::uint32_t>(good.size()) - 4, false);
  bad.emplace_back("a table past the end", table);
  auto text = good;
  // Byte 40 is the offset word of the second original, "apple". Its five characters would begin
  // exactly where the file ends.
  putWord(text, 28 + 8 * 1 + 4, static_cast<std::uint32_t>(good.size()), false);
  bad.emplace_back("a text past the end", text);
  auto unterminated = good;
  // The final byte is the NUL that closes the last translation.
  unterminated.back() = 'x';
  bad.emplace_back("a text without its NUL", unterminated);
  bad.emplace_back("originals out of order", moBytes({{"", header("nplurals=2; plural=(n != 1);")},
                                                      {"pear", "päärynä"},
                                                      {"apple", "omena"}}));
  // Equal neighbours are refused as well, so the order has to be strictly rising.
  bad.emplace_back("the same original twice", moBytes({{"apple", "omena"}, {"apple", "omena"}}));
  bad.emplace_back("another character set",
                   moBytes(sortedEntries(header("nplurals=2; plural=(n != 1);", "ISO-8859-1"))));
  bad.emplace_back("a plural rule of three forms",
                   moBytes(sortedEntries(
                       header("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2);"))));
  bad.emplace_back("a rule that disagrees with its count of forms",
                   moBytes(sortedEntries(header("nplurals=1; plural=(n != 1);"))));
  for (const auto& [what, bytes] : bad) {
    EXPECT_FALSE(MoCatalogue::fromBytes(bytes).has_value()) << what;
  }
  EXPECT_FALSE(MoCatalogue::fromFile("no/such/folder/nopeustesti.mo").has_value());
}

// --- Which catalogue the locale asks for ---------------------------------------------------------

TEST(MoCatalogueTest, ChoosesTheLanguagesAsGettextDoes) {
  struct Case {
    const char* what;
    // In the order LC_ALL, LC_MESSAGES, LANG, LANGUAGE.
    LocaleVariables variables;
    // Counts only when no variable is set: the first case gives en_US here and still expects
    // Finnish.
    std::string system_language;
    // Most wanted first. A name with a territory is followed by its bare language, and the
    // character set or modifier is dropped: fi_FI@euro gives fi_FI, then fi.
    std::vector<std::string> languages;
  };
  const std::vector<Case> cases = {
      {"LANG alone", {"", "", "fi_FI.UTF-8", ""}, "en_US", {"fi_FI", "fi"}},
      {"LC_ALL before LANG", {"fi_FI.UTF-8", "", "en_US.UTF-8", ""}, "", {"fi_FI", "fi"}},
      {"LC_MESSAGES before LANG", {"", "fi_FI@euro", "en_US.UTF-8", ""}, "", {"fi_FI", "fi"}},
      {"a language without a territory", {"", "", "fi", ""}, "", {"fi"}},
      {"LANGUAGE first",
       {"", "", "en_US.UTF-8", "sv:fi_FI"},
       "",
       {"sv", "fi_FI", "fi", "en_US", "en"}},
      {"the C locale, whatever LANGUAGE says", {"C", "", "fi_FI.UTF-8", "fi"}, "fi_FI", {}},
      {"C.UTF-8", {"", "", "C.UTF-8", ""}, "fi_FI", {}},
      {"LANGUAGE under C.UTF-8", {"C.UTF-8", "", "", "fi"}, "", {"fi"}},
      {"POSIX", {"", "POSIX", "", ""}, "fi_FI", {}},
      {"nothing set: the system's language", {"", "", "", ""}, "fi_FI", {"fi_FI", "fi"}},
      {"nothing set and no system language", {"", "", "", ""}, "", {}},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(catalogueLanguages(one.variables, one.system_language), one.languages) << one.what;
  }
}

}  // namespace
}  // namespace nopeustesti
