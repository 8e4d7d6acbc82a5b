#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nopeustesti {

// The locale's variables as the environment gives them (empty when unset).
struct LocaleVariables {
  std::string lc_all;
  std::string lc_messages;
  std::string lang;
  // A colon-separated list of languages, best first, that gettext puts before the locale's.
  std::string language;
};

// The catalogue languages to try, best first, as gettext chooses them: LANGUAGE's list, then
// the locale that LC_ALL, LC_MESSAGES or LANG names (the first one set), or system_language
// when none is. Each name gives its language and territory (fi_FI from fi_FI.UTF-8@euro) and
// then its language alone (fi). The C locale has no catalogue: nothing, whatever LANGUAGE says;
// C.UTF-8 has none either, but LANGUAGE counts there.
std::vector<std::string> catalogueLanguages(const LocaleVariables& variables,
                                            const std::string& system_language);

// A compiled message catalogue (msgfmt's .mo file) held whole in memory. Its original texts are
// sorted, so a message is found by binary search without the hash table that msgfmt also
// writes. Translations are UTF-8, and the plural forms follow the rule the catalogue's header
// names.
class MoCatalogue {
 public:
  // The catalogue of the bytes, or nothing when they are none: a wrong magic number or
  // revision, a table or text outside the bytes, originals out of order, a character set other
  // than UTF-8, or a plural rule that this reader cannot evaluate.
  static std::optional<MoCatalogue> fromBytes(std::vector<char> bytes);
  // The catalogue in the file, or nothing when it cannot be read or is none.
  static std::optional<MoCatalogue> fromFile(const std::filesystem::path& file);

  // The translation of the message, or nullptr when the catalogue has none.
  const char* find(std::string_view message) const;
  // The translation's form for the count n of a message with plural forms (found by its
  // singular), or nullptr when the catalogue has none.
  const char* findPlural(std::string_view singular, unsigned long n) const;

  // Which form a count takes, by the rules that catalogues of the program's languages use.
  enum class PluralRule {
    kOneForm,             // nplurals=1; plural=0
    kOneAndOthers,        // nplurals=2; plural=(n != 1), also gettext's rule without a header
    kOneOrNoneAndOthers,  // nplurals=2; plural=(n > 1)
  };
  PluralRule pluralRule() const { return plural_rule_; }

 private:
  struct Text {
    std::uint32_t length;
    std::uint32_t offset;
  };
  MoCatalogue(std::vector<char> bytes, std::uint32_t count, std::uint32_t originals,
              std::uint32_t translations, bool swapped);
  Text textAt(std::uint32_t table, std::uint32_t index) const;
  std::string_view key(std::uint32_t index) const;
  // The index of the entry whose original (its singular, for plural forms) is message.
  std::optional<std::uint32_t> indexOf(std::string_view message) const;
  std::uint32_t word(std::size_t at) const;

  std::vector<char> bytes_;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
  bool swapped_ = false;
  PluralRule plural_rule_ = PluralRule::kOneAndOthers;
};

}  // namespace nopeustesti
