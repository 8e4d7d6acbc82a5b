// The command line in the user's language: the same option lines under LANG=C.UTF-8 and
// LANG=fi_FI.UTF-8 give English and Finnish texts, the same exit statuses, and the same JSON but
// for its names and messages. The window's own screens are Finnish either way, and are checked
// by the window's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

using namespace std::chrono_literals;

// The program in the folder, without a display, speaking the language of lang.
Ran runIn(const testing::TempDir& run, const std::string& lang,
          const std::vector<std::string>& arguments) {
  ChildOptions options = withoutDisplay(run, "program");
  options.environment.insert(
      {{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", lang}});
  return runWith(run, arguments, options, "program");
}

struct LanguageCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  // A text each language must show, on standard output and on standard error ("": none).
  std::pair<std::string, std::string> english;
  std::pair<std::string, std::string> finnish;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineLanguage : public ::testing::TestWithParam<LanguageCase> {};

void expectShows(const Ran& ran, const std::pair<std::string, std::string>& texts) {
  if (!texts.first.empty()) {
    EXPECT_NE(ran.out.find(texts.first), std::string::npos) << ran.out;
  }
  if (!texts.second.empty()) {
    EXPECT_NE(ran.err.find(texts.second), std::string::npos) << ran.err;
  }
}

TEST_P(CommandLineLanguage, SpeaksTheLanguageOfTheEnvironment) {
  const LanguageCase& c = GetParam();
  testing::TempDir run;
  run.write("vekaro42.dat", testing::resultsFileBytes(testing::koneRecords(2)));
  const Ran english = runIn(run, "C.UTF-8", c.arguments);
  const Ran finnish = runIn(run, "fi_FI.UTF-8", c.arguments);
  EXPECT_EQ(english.status, c.status);
  EXPECT_EQ(finnish.status, c.status);
  expectShows(english, c.english);
  expectShows(finnish, c.finnish);
  // Each speaks its own language only.
  if (!c.finnish.first.empty()) {
    EXPECT_EQ(english.out.find(c.finnish.first), std::string::npos);
  }
  if (!c.finnish.second.empty()) {
    EXPECT_EQ(english.err.find(c.finnish.second), std::string::npos);
  }
  if (!c.english.first.empty()) {
    EXPECT_EQ(finnish.out.find(c.english.first), std::string::npos);
  }
  if (!c.english.second.empty()) {
    EXPECT_EQ(finnish.err.find(c.english.second), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OptionLines, CommandLineLanguage,
    ::testing::Values(
        LanguageCase{"help", {"--help"}, 0, {"Usage: nopeustesti", ""}, {"K\u00e4ytt\u00f6:", ""}},
        LanguageCase{"unknownOption",
                     {"--kuka"},
                     2,
                     {"", "unrecognized option '--kuka'\nTry 'nopeustesti --help'"},
                     {"", "tuntematon valitsin '--kuka'\nLis\u00e4tietoja saa komennolla"}},
        LanguageCase{"badRuns",
                     {"--measure", "--runs=0"},
                     2,
                     {"", "invalid number of runs '0'"},
                     {"", "virheellinen ajojen m\u00e4\u00e4r\u00e4 '0'"}},
        LanguageCase{"table",
                     {"--table"},
                     0,
                     {"Machine                Phase1", ""},
                     {"Koneen nimi            Vaihe1", ""}},
        LanguageCase{"tableOfAMissingFolder",
                     {"--table", "-C", "tyhja"},
                     0,
                     {"", "no saved results: tyhja/vekaro42.dat does not exist"},
                     {"", "ei tallennettuja tuloksia: tiedostoa tyhja/vekaro42.dat ei ole"}},
        LanguageCase{"measure",
                     {"--measure", "--runs=1"},
                     0,
                     {"1 run (and 1 warm-up run that was not counted)", ""},
                     {"1 ajo (ja 1 l\u00e4mmittelyajo, jota ei laskettu)", ""}},
        LanguageCase{
            "noDisplay",
            {},
            1,
            {"", "nopeustesti: cannot open the window: no display was found"},
            {"", "nopeustesti: ikkunaa ei voi avata: n\u00e4ytt\u00f6\u00e4 ei l\u00f6ytynyt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window library says nothing of its own before the program's message.
TEST(CommandLineLanguage, WithoutADisplayTheProgramsOwnLineIsAll) {
  testing::TempDir run;
  const Ran ran = runIn(run, "C.UTF-8", {});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err,
            "nopeustesti: cannot open the window: no display was found (DISPLAY and "
            "WAYLAND_DISPLAY are not set); --measure and --table run without one\n");
}

// The JSON is the same in both languages but for its "name" fields and its warnings: the keys,
// the numbers and their order do not follow the language.
TEST(CommandLineLanguage, TheJsonDiffersOnlyInNamesAndMessages) {
  testing::TempDir run;
  run.write("vekaro42.dat", testing::resultsFileBytes(testing::koneRecords(3)));
  const Ran english_table = runIn(run, "C.UTF-8", {"--table", "--json"});
  const Ran finnish_table = runIn(run, "fi_FI.UTF-8", {"--table", "--json"});
  EXPECT_EQ(english_table.out, finnish_table.out);

  // A measurement's figures differ from run to run, so the two are compared by their keys
  // (warnings aside, since a run may spread more in one invocation than in the other).
  for (const auto& [lang, names] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"C.UTF-8", {"Phase 1: Calculations", "Phase 4: Text writing", "Whole run"}},
           {"fi_FI.UTF-8",
            {"Vaihe 1: Laskutoimituksia", "Vaihe 4: Tekstinkirjoitus", "Koko testi"}}}) {
    const Ran ran = runIn(run, lang, {"--measure", "--runs=2", "--json"});
    ASSERT_EQ(ran.status, 0) << lang << ran.err;
    for (const std::string& name : names) {
      EXPECT_NE(ran.out.find("\"name\": \"" + name + "\""), std::string::npos) << lang << name;
    }
    run.write(lang + ".json", ran.out);
  }
  const std::string keys =
      "jq -c '[paths | select(.[0] != \"warnings\")] | map(map(tostring) | join(\".\"))' ";
  const auto keysOf = [&](const std::string& file) {
    const std::string out = run.file(file + ".keys");
    EXPECT_EQ(std::system((keys + run.file(file) + " > " + out).c_str()), 0);
    return readWholeFile(out);
  };
  const std::string english_keys = keysOf("C.UTF-8.json");
  EXPECT_FALSE(english_keys.empty());
  EXPECT_EQ(english_keys, keysOf("fi_FI.UTF-8.json"));
}

}  // namespace
}  // namespace nopeustesti::e2e
