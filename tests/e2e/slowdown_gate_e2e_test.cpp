// The slowdown gate of --compare --fail-slower from real exports to the exit status, as a
// pipeline reads it. The machine measures two entries in turn, Vanha and Uusi, four
// invocations each; a slower machine is Vanha's exports with every time doubled (Hidas),
// measured in Uusi's moments. Their time stamps are set a minute apart, alternating, as the
// README's CI job makes them on one runner, so that the comparison pairs each invocation with
// its neighbour: the drift they share, which beside the rest of the suite can be larger than
// any difference, drops out of the verdict.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/terminal_run.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

constexpr int kInvocationsEach = 4;

Ran runProgram(const testing::TempDir& run, const std::vector<std::string>& arguments,
               const std::string& name) {
  return runWith(run, arguments, withoutDisplay(run, name), name);
}

// Minute m of a morning, as an export's time stamp.
std::string stampAt(int minute) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2027-01-04T%02d:%02d:00Z", 6 + minute / 60, minute % 60);
  return stamp;
}

nlohmann::ordered_json readJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::ordered_json::parse(in);
}

void writeJson(const std::string& path, const nlohmann::ordered_json& json) {
  std::ofstream(path) << json.dump(2) << "\n";
}

// Every time of a figure (its summary and its samples) times factor.
void scaleFigure(nlohmann::ordered_json& figure, double factor) {
  for (const char* key :
       {"median_ms", "min_ms", "max_ms", "mean_ms", "stddev_ms", "ci_low_ms", "ci_high_ms"}) {
    if (figure[key].is_number()) figure[key] = figure[key].get<double>() * factor;
  }
  for (auto& sample : figure["samples_ms"]) sample = sample.get<double>() * factor;
}

class SlowdownGateE2eTest : public ::testing::Test {
 protected:
  // Vanha1, Uusi1, Vanha2, Uusi2, ... measured in turn by the real program; then Hidas1 to 4.
  void SetUp() override {
    for (int i = 1; i <= kInvocationsEach; ++i) {
      for (const std::string name : {"vanha", "uusi"}) {
        const std::string file = name + std::to_string(i) + ".json";
        const Ran measured =
            runProgram(run_,
                       {"--measure", "--runs=3", "--warmup=1",
                        std::string("--description=") + (name == "vanha" ? "Vanha" : "Uusi"),
                        "--export-json=" + file},
                       "measure");
        ASSERT_EQ(measured.status, 0) << measured.err;
        nlohmann::ordered_json exported = readJson(run_.file(file));
        ASSERT_EQ(exported["schema_version"], 1);
        const int minute = 2 * (i - 1) + (name == "vanha" ? 0 : 1);
        exported["timestamp"] = stampAt(minute);
        writeJson(run_.file(file), exported);
        if (name != "vanha") continue;
        // The slower machine: the same runs at half the speed, measured in Uusi's moments.
        for (auto& phase : exported["phases"]) scaleFigure(phase, 2);
        scaleFigure(exported["total"], 2);
        exported["description"] = "Hidas";
        exported["timestamp"] = stampAt(minute + 1);
        writeJson(run_.file("hidas" + std::to_string(i) + ".json"), exported);
      }
    }
  }

  std::vector<std::string> exportsOf(const std::string& name) const {
    std::vector<std::string> files;
    for (int i = 1; i <= kInvocationsEach; ++i) files.push_back(name + std::to_string(i) + ".json");
    return files;
  }

  Ran gate(const std::vector<std::string>& baseline, const std::vector<std::string>& other,
           const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments{"--compare", "--fail-slower=5"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), baseline.begin(), baseline.end());
    arguments.insert(arguments.end(), other.begin(), other.end());
    return runProgram(run_, arguments, "compare");
  }

  testing::TempDir run_;
};

TEST_F(SlowdownGateE2eTest, TwiceAsSlowFailsWithStatusThree) {
  const Ran text = gate(exportsOf("vanha"), exportsOf("hidas"));
  EXPECT_EQ(text.status, 3) << text.out << text.err;
  EXPECT_NE(text.out.find("\nFails: Hidas, speed ratio 0.50 ("), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nThe gate fails: 1 entry is slower than Vanha by more than 5 % "
                          "(exit status 3)\n"),
            std::string::npos)
      << text.out;

  const Ran json = gate(exportsOf("vanha"), exportsOf("hidas"), {"--json"});
  EXPECT_EQ(json.status, 3) << json.err;
  run_.write("gate.json", json.out);
  EXPECT_TRUE(jqHolds(run_.file("gate.json"),
                      ".schema_version == 1 and .gate.failed == true and "
                      "(.gate.failing | map(.label)) == [\"Hidas\"] and "
                      ".gate.failing[0].speed_ratio_ci_high < (1 / 1.05) and "
                      "(.gate.undecided | length) == 0"))
      << json.out;
}

// The same machine measured as two entries in turn passes.
TEST_F(SlowdownGateE2eTest, TheSameMachinePasses) {
  const Ran ran = gate(exportsOf("vanha"), exportsOf("uusi"));
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("\nThe gate passes: no entry is shown to be slower than Vanha by more "
                         "than 5 %\n"),
            std::string::npos)
      << ran.out;
}

// One invocation a side has no interval: however slow it looks, the gate cannot tell, passes,
// and says so.
TEST_F(SlowdownGateE2eTest, OneInvocationASidePassesAndSaysItCannotTell) {
  const Ran ran = gate({"vanha1.json"}, {"hidas1.json"});
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("\nCannot tell: Hidas, speed ratio 0.50 without an interval"),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("\nThe gate passes, but it could not tell 1 entry\n"), std::string::npos)
      << ran.out;
}

}  // namespace
}  // namespace nopeustesti::e2e
