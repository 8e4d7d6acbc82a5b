#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launch/command_line.h"
#include "support/messages_in.h"
#include "text/messages.h"

#ifndef NOPEUSTESTI_LINGUAS
#error "NOPEUSTESTI_LINGUAS names po/LINGUAS, the languages of the catalogue"
#endif

namespace nopeustesti {
namespace {

constexpr std::size_t kTerminalColumns = 80;

// The languages of the catalogue, as po/LINGUAS lists them.
std::vector<std::string> catalogueLanguages() {
  std::vector<std::string> languages;
  std::ifstream linguas(NOPEUSTESTI_LINGUAS);
  std::string line;
  while (std::getline(linguas, line)) {
    if (!line.empty() && line[0] != '#') languages.push_back(line);
  }
  return languages;
}

// The help in one language of the catalogue. LANGUAGE picks it under a locale that is not C, so
// that no locale of each language need be installed.
class HelpInLanguage {
 public:
  explicit HelpInLanguage(const std::string& language) {
    ::setenv("LANGUAGE", language.c_str(), 1);
  }
  ~HelpInLanguage() { ::unsetenv("LANGUAGE"); }
  HelpInLanguage(const HelpInLanguage&) = delete;
  HelpInLanguage& operator=(const HelpInLanguage&) = delete;

  std::string text() const {
    const testing::MessagesIn messages("C.UTF-8");
    return helpText();
  }
};

void expectWithinTheTerminal(const std::string& help, const std::string& language) {
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_LE(charactersIn(line), kTerminalColumns) << language << ": " << line;
  }
}

TEST(CommandLineHelp, FitsAnEightyColumnTerminalInEveryLanguage) {
  const std::string english = helpText();
  expectWithinTheTerminal(english, "English");
  const std::vector<std::string> languages = catalogueLanguages();
  ASSERT_FALSE(languages.empty());
  for (const std::string& language : languages) {
    const std::string help = HelpInLanguage(language).text();
    // A catalogue that did not load would only measure the English again.
    EXPECT_NE(help, english) << language;
    expectWithinTheTerminal(help, language);
  }
}

}  // namespace
}  // namespace nopeustesti
