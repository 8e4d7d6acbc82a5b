#include "launch/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/captured_output.h"

namespace nopeustesti::testing {
namespace {

using namespace std::chrono_literals;

// getopt_long permutes its argv, so every parse gets fresh, writable copies.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& arguments) : storage_{"nopeustesti"} {
    storage_.insert(storage_.end(), arguments.begin(), arguments.end());
    for (std::string& argument : storage_) argv_.push_back(argument.data());
    argv_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return argv_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
};

CommandLineOptions optionsOf(const std::vector<std::string>& arguments) {
  Arguments line(arguments);
  const ParsedCommandLine parsed = parseCommandLine(line.argc(), line.argv());
  return std::get<CommandLineOptions>(parsed);
}

TEST(MeasureRequestFor, CarriesTheOptionsAndTheFolderAsNamed) {
  const MeasureRequest request = measureRequestFor(
      optionsOf({"--measure", "--runs=3", "--json", "--save=Kone", "--lock-wait=0.5"}),
      "tulokset/");
  EXPECT_EQ(request.plan.counted_runs, 3);
  EXPECT_EQ(request.plan.warmup_runs, 1);
  EXPECT_EQ(request.format, OutputFormat::Json);
  EXPECT_EQ(request.save_description, "Kone");
  EXPECT_EQ(request.shown_folder, "tulokset/");
  EXPECT_EQ(request.directory, ".");  // the program has entered the folder by then
  EXPECT_EQ(request.lock_wait, 500ms);
}

TEST(MeasureRequestFor, WaitsAMinuteForTheLockUnlessTold) {
  EXPECT_EQ(measureRequestFor(optionsOf({"--measure", "--save=Kone"}), "").lock_wait, 60s);
}

// The variable the measurement sets for its invocations reaches their progress line: only its
// own "N/K" is taken, whatever else the environment holds there.
TEST(MeasureRequestFor, TakesTheInvocationsLabelOnlyAsTheMeasurementSetsIt) {
  const struct {
    const char* value;
    const char* label;
  } cases[] = {{"2/5", "2/5"},      {"1000/1000", "1000/1000"},
               {"1/1", "1/1"},      {"6/5", ""},
               {"0/5", ""},         {"02/5", ""},
               {"2/1001", ""},      {"2/", ""},
               {"/5", ""},          {"2", ""},
               {"2/5\033]0;x", ""}, {"\033[2J2/5", ""},
               {"2/5 ", ""},        {"", ""}};
  for (const auto& c : cases) {
    ASSERT_EQ(::setenv("NOPEUSTESTI_INVOCATION", c.value, 1), 0);
    EXPECT_EQ(measureRequestFor(optionsOf({"--measure"}), "").invocation_label, c.label) << c.value;
  }
  ::unsetenv("NOPEUSTESTI_INVOCATION");
  EXPECT_EQ(measureRequestFor(optionsOf({"--measure"}), "").invocation_label, "");
}

TEST(ProgramSettingsFor, KeepsTheSavesOwnWaitUnlessTold) {
  EXPECT_EQ(programSettingsFor(optionsOf({}), "").lock_wait, std::nullopt);
  EXPECT_EQ(programSettingsFor(optionsOf({"--lock-wait=2.25"}), "").lock_wait, 2250ms);
}

struct Launched {
  Launch launch;
  CapturedOutput printed;
};

Launched launched(const std::vector<std::string>& arguments, std::FILE* out = nullptr) {
  Launched result;
  result.printed = captureOutput([&](std::FILE* captured_out, std::FILE* err) {
    Arguments line(arguments);
    result.launch = prepareLaunch(line.argc(), line.argv(), out ? out : captured_out, err);
    return result.launch.exit_status.value_or(-1);
  });
  return result;
}

TEST(PrepareLaunch, OpensTheWindowWithTheSettingsOfTheOptions) {
  const Launched plain = launched({});
  EXPECT_EQ(plain.launch.exit_status, std::nullopt);
  EXPECT_EQ(plain.launch.program.file_directory, ".");
  EXPECT_EQ(plain.launch.program.lock_wait, std::nullopt);
  EXPECT_EQ(plain.printed.out + plain.printed.err, "");

  EXPECT_EQ(launched({"--lock-wait=30"}).launch.program.lock_wait, 30s);
}

TEST(PrepareLaunch, OpensTheWindowWithTheRendererAskedFor) {
  EXPECT_EQ(launched({}).launch.renderer, WindowRenderer::Surface);
  EXPECT_EQ(launched({"--renderer=gl"}).launch.renderer, WindowRenderer::Gl);
  EXPECT_EQ(launched({"--renderer=surface"}).launch.renderer, WindowRenderer::Surface);
}

TEST(PrepareLaunch, HelpAndVersionThatCannotBeWrittenEndWithOne) {
  for (const char* option : {"--help", "--version"}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const Launched ended = launched({option}, full);
    std::fclose(full);
    EXPECT_EQ(ended.launch.exit_status, 1) << option;
    EXPECT_EQ(ended.printed.err, "nopeustesti: write error: No space left on device\n") << option;
  }
}

TEST(PrepareLaunch, HelpThatIsWrittenEndsWithZero) {
  const Launched ended = launched({"--help"});
  EXPECT_EQ(ended.launch.exit_status, 0);
  EXPECT_EQ(ended.printed.out, helpText());
  EXPECT_EQ(ended.printed.err, "");
}

}  // namespace
}  // namespace nopeustesti::testing
