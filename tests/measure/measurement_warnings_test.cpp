// Each warning of a measurement, by its code, from fixed runs and from a machine's readings in a
// folder of the test's own.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/machine_context.h"
#include "measure/measurement.h"
#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

// A run whose four phases take the given share of its whole time (total_ms).
MeasuredRun runOf(double total_ms, double phase_ms = 1) {
  MeasuredRun run;
  std::uint64_t at_ns = 1'000'000'000;
  run.readings_ns[0] = at_ns;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    at_ns += static_cast<std::uint64_t>((phase == 1 ? total_ms - 3 * phase_ms : phase_ms) * 1e6);
    run.readings_ns[phase] = at_ns;
  }
  return run;
}

std::vector<MeasuredRun> runsOf(const std::vector<double>& totals_ms) {
  std::vector<MeasuredRun> runs;
  for (const double total : totals_ms) runs.push_back(runOf(total));
  return runs;
}

MachineContext quietMachine() {
  MachineContext context;
  context.processors = 4;
  context.load_average = 0.5;
  context.optimised = true;
  return context;
}

std::vector<std::string> codesOf(const Measurement& measurement) {
  std::vector<std::string> codes;
  for (const MeasurementWarning& warning : measurement.warnings) {
    EXPECT_FALSE(warning.message.empty()) << warning.code;
    codes.push_back(warning.code);
  }
  return codes;
}

struct WarningCase {
  const char* name;
  MachineContext context;
  std::vector<MeasuredRun> runs;
  std::vector<std::string> codes;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

class MeasurementWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(MeasurementWarnings, AreGivenByTheirCodes) {
  const WarningCase& c = GetParam();
  EXPECT_EQ(codesOf(measurementOf(c.context, {}, c.runs)), c.codes);
}

MachineContext with(MachineContext context, double load, bool optimised, std::string governor) {
  context.load_average = load;
  context.optimised = optimised;
  context.governor = std::move(governor);
  return context;
}

// Whole runs of 100 ms with phases of 1 ms: no phase spreads. Spreads are median absolute
// deviations as a percentage of the median; drift compares the medians of the two halves.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementWarnings,
    ::testing::Values(
        WarningCase{"none", quietMachine(), runsOf({100, 101, 99, 100, 102, 98}), {}},
        // Five runs have no interval of the median; six do.
        WarningCase{
            "fewSamples", quietMachine(), runsOf({100, 101, 99, 100, 102}), {"few_samples"}},
        // Median 100; deviations 10 10 0 10 10 0 have the median 10: 10 %. Phase 1, the whole run
        // less 3 ms, spreads with it: 10 of 97.
        WarningCase{"totalSpread",
                    quietMachine(),
                    runsOf({90, 110, 100, 90, 110, 100}),
                    {"phase_spread", "total_spread"}},
        // Phase 4 takes 1 ms in three runs and 2 ms in the other three: median 1.5, deviations
        // all 0.5, a third of the median.
        WarningCase{"phaseSpread",
                    quietMachine(),
                    {runOf(100, 1), runOf(100, 1), runOf(100, 1), runOf(100, 2), runOf(100, 2),
                     runOf(100, 2)},
                    {"phase_spread", "phase_spread", "phase_spread"}},
        // The first half's median 100, the second's 110: 10 % apart. Over all six the median is
        // 105 and every deviation 5, 4.8 %: the spread alone says nothing.
        WarningCase{
            "unstable", quietMachine(), runsOf({100, 100, 100, 110, 110, 110}), {"unstable"}},
        // Above half the processors: 2.5 of 4.
        WarningCase{"highLoad",
                    with(quietMachine(), 2.5, true, ""),
                    runsOf({100, 101, 99, 100, 102, 98}),
                    {"high_load"}},
        WarningCase{"loadOfHalfTheProcessorsIsNotHigh",
                    with(quietMachine(), 2, true, ""),
                    runsOf({100, 101, 99, 100, 102, 98}),
                    {}},
        WarningCase{"unoptimisedBuild",
                    with(quietMachine(), 0.5, false, ""),
                    runsOf({100, 101, 99, 100, 102, 98}),
                    {"unoptimised_build"}},
        WarningCase{"frequencyScaling",
                    with(quietMachine(), 0.5, true, "powersave"),
                    runsOf({100, 101, 99, 100, 102, 98}),
                    {"frequency_scaling"}},
        WarningCase{"performanceGovernor",
                    with(quietMachine(), 0.5, true, "performance"),
                    runsOf({100, 101, 99, 100, 102, 98}),
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The load and the governor come from the system's files, read under a root of the test's own.
TEST(MachineContextReadings, ComeFromTheSystemFilesUnderItsRoot) {
#ifdef _WIN32
  GTEST_SKIP()
      << "Linux's /proc and /sys under a root of the test's own; Windows asks its own calls";
#endif
  TempDir root;
  std::filesystem::create_directories(root.file("proc"));
  std::filesystem::create_directories(root.file("sys/devices/system/cpu/cpu0/cpufreq"));
  root.write("proc/loadavg", "12.50 8.00 4.00 3/400 12345\n");
  root.write("proc/cpuinfo",
             "processor\t: 0\nmodel name\t: Testisuoritin 3000\ncpu MHz\t\t: 2400.5\n");
  root.write("sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "powersave\n");
  root.write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "1800000\n");
  const MachineContext context = readMachineContext(root.path());
  EXPECT_DOUBLE_EQ(context.load_average, 12.5);
  EXPECT_EQ(context.processor, "Testisuoritin 3000");
  EXPECT_EQ(context.governor, "powersave");
  EXPECT_DOUBLE_EQ(context.frequency_mhz, 1800);  // cpufreq's kHz before cpuinfo's MHz
  const std::vector<std::string> codes =
      codesOf(measurementOf(context, {}, runsOf({100, 101, 99, 100, 102, 98})));
  // A load of 12.5 is high on up to 24 processors; this test's machine has fewer.
  if (context.processors < 25) {
    EXPECT_NE(std::find(codes.begin(), codes.end(), "high_load"), codes.end());
  }
  EXPECT_NE(std::find(codes.begin(), codes.end(), "frequency_scaling"), codes.end());
}

// Where the system has no cpufreq, as on this project's virtual machines, nothing is said.
TEST(MachineContextReadings, NothingToReadIsNothingToSay) {
#ifdef _WIN32
  GTEST_SKIP()
      << "Linux's /proc and /sys under a root of the test's own; Windows asks its own calls";
#endif
  TempDir root;
  std::filesystem::create_directories(root.file("proc"));
  root.write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2400.5\n");
  const MachineContext context = readMachineContext(root.path());
  EXPECT_EQ(context.governor, "");
  EXPECT_DOUBLE_EQ(context.frequency_mhz, 2400.5);
  EXPECT_DOUBLE_EQ(context.load_average, -1);
  EXPECT_EQ(context.processor, "");
}

}  // namespace
}  // namespace nopeustesti::testing
