// The figures of --jobs from fixed runs, worked out by hand, and the processors' topology from a
// system root of the test's own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/measure_copies.h"
#include "measure/measurement.h"
#include "measure/measurement_reports.h"
#include "measure/measurer.h"
#include "measure/processor_topology.h"
#include "platform/monotonic_clock.h"
#include "support/captured_output.h"
#include "support/messages_in.h"
#include "support/temp_dir.h"
#include "text/messages.h"

namespace nopeustesti::testing {
namespace {

// Phase 1 as given, phases 2 to 4 a millisecond each.
MeasuredRun runOf(double phase1_ms) {
  MeasuredRun run;
  std::uint64_t at_ns = 7'000'000'000;
  run.readings_ns[0] = at_ns;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    at_ns += static_cast<std::uint64_t>((phase == 1 ? phase1_ms : 1.0) * 1e6 + 0.5);
    run.readings_ns[phase] = at_ns;
  }
  return run;
}

std::vector<MeasuredRun> runsOf(const std::vector<double>& phase1_ms) {
  std::vector<MeasuredRun> runs;
  for (const double ms : phase1_ms) runs.push_back(runOf(ms));
  return runs;
}

// One copy alone: phase 1 takes 90, 95 and 100 ms (median 95, whole run 98). Two copies at
// once: the first 100, 110, 90 (median 100), the second 120, 130, 125 (median 125); over all six
// the median is (110 + 120) / 2 = 115, the whole run's 118. The second copy ends last in every
// round: 120, 130, 125 (median 125), the whole run 3 ms more.
class CopiesTest : public ::testing::Test {
 protected:
  CopiesTest() : measurement_(measurementOf({}, {}, runsOf({90, 95, 100}))) {
    CopiesMeasurement copies;
    copies.copies = 2;
    copies.counted = {runsOf({100, 110, 90}), runsOf({120, 130, 125})};
    copies.processors = {0, 1};
    addCopies(&measurement_, copies);
  }

  Measurement measurement_;
};

TEST_F(CopiesTest, FiguresAreTheMedianOfEveryCopyTheSlowestCopyTheLastEndAndTheScaling) {
  ASSERT_TRUE(measurement_.copies);
  const CopiesMeasurement& copies = *measurement_.copies;
  const struct {
    int figure;
    double median_ms, slowest_ms, last_end_ms, scaling;
  } cases[] = {{0, 115, 125, 125, 2 * 95.0 / 125},
               {1, 1, 1, 1, 2},
               {3, 1, 1, 1, 2},
               {kPhaseCount, 118, 128, 128, 2 * 98.0 / 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.figure);
    EXPECT_NEAR(copies.median_ms[c.figure], c.median_ms, 1e-6);
    EXPECT_NEAR(copies.slowest_ms[c.figure], c.slowest_ms, 1e-6);
    EXPECT_NEAR(copies.last_end_ms[c.figure], c.last_end_ms, 1e-6);
    EXPECT_NEAR(copies.scaling[c.figure], c.scaling, 1e-6);
    EXPECT_NEAR(copies.efficiency[c.figure], c.scaling / 2, 1e-6);
  }
}

// A run of these phase times, each phase counted from the common release.
MeasuredRun runOfPhases(const std::array<double, kPhaseCount>& phases_ms) {
  MeasuredRun run;
  std::uint64_t at_ns = 3'000'000'000;
  run.readings_ns[0] = at_ns;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    at_ns += static_cast<std::uint64_t>(phases_ms[phase - 1] * 1e6 + 0.5);
    run.readings_ns[phase] = at_ns;
  }
  return run;
}

// The time until the last copy ended is taken round by round and phase by phase, since each
// phase begins on all copies only once the last has ended the one before: the whole run's is
// the rounds' phases' last ends together, not the longest copy's own whole run. Its median over
// the rounds gives the scaling.
TEST(CopiesLastEndTest, IsEachRoundsPhasesLastEndsTogether) {
  // Alone: every phase 2 ms, the whole run 8.
  Measurement measurement = measurementOf({}, {}, {runOfPhases({2, 2, 2, 2})});
  CopiesMeasurement copies;
  copies.copies = 2;
  // Round 1: copy 1 ends phase 1 last, copy 2 phase 2; their own whole runs are 9 and 8, the
  // copies' 10. Round 2: copy 2 ends every phase last, 12 in all. Round 3: both 4 ms a phase.
  copies.counted = {
      {runOfPhases({5, 2, 1, 1}), runOfPhases({2, 2, 2, 2}), runOfPhases({4, 4, 4, 4})},
      {runOfPhases({2, 4, 1, 1}), runOfPhases({3, 3, 3, 3}), runOfPhases({4, 4, 4, 4})},
  };
  addCopies(&measurement, copies);
  ASSERT_TRUE(measurement.copies);
  const std::array<double, kFigureCount> last_end{4, 4, 3, 3, 12};
  for (int k = 0; k < kFigureCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(measurement.copies->last_end_ms[k], last_end[k], 1e-6);
    EXPECT_NEAR(measurement.copies->scaling[k], 2 * measurement.summaries[k].median / last_end[k],
                1e-6);
  }
}

// Copies that take turns on fewer processors are warned of, by the count the process may run
// on; an unknown count warns of nothing.
TEST(CopiesWarningTest, WarnsWhenTheCopiesOutnumberTheProcessorsAllowed) {
  const MessagesIn english("C");
  const struct {
    int allowed, copies;
    bool warned;
  } cases[] = {{1, 2, true}, {3, 4, true}, {2, 2, false}, {8, 4, false}, {0, 64, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.copies << " on " << c.allowed);
    MachineContext context;
    context.allowed_processors = c.allowed;
    context.optimised = true;
    Measurement measurement = measurementOf(context, {}, runsOf({90, 95, 100}));
    CopiesMeasurement copies;
    copies.copies = c.copies;
    copies.counted.assign(c.copies, runsOf({100, 100, 100}));
    addCopies(&measurement, copies);
    const auto warning = std::find_if(
        measurement.warnings.begin(), measurement.warnings.end(),
        [](const MeasurementWarning& one) { return one.code == "copies_outnumber_processors"; });
    ASSERT_EQ(warning != measurement.warnings.end(), c.warned);
    if (!c.warned) continue;
    EXPECT_EQ(warning->message,
              formatted(c.allowed == 1 ? "%d copies ran on the %d processor this process may run "
                                         "on: they took turns, and their scaling cannot exceed %d"
                                       : "%d copies ran on the %d processors this process may run "
                                         "on: they took turns, and their scaling cannot exceed %d",
                        c.copies, c.allowed, c.allowed));
  }
}

// At most eight copies a processor the process may run on; with the processors unknown, the
// option's own bound alone.
TEST(CopiesRefusalTest, RefusesMoreThanEightCopiesAProcessor) {
  const MessagesIn english("C");
  const struct {
    int copies, allowed;
    const char* refusal;
  } cases[] = {
      {8, 1, ""},
      {9, 1,
       "too many copies 9 for the 1 processor this process may run on: at most 8 (8 a "
       "processor)"},
      {120, 15, ""},
      {999, 15,
       "too many copies 999 for the 15 processors this process may run on: at most 120 (8 a "
       "processor)"},
      {1024, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copies);
    const Result<void> taken = copiesTaken(c.copies, c.allowed);
    ASSERT_EQ(taken.ok(), *c.refusal == '\0');
    if (!taken) {
      EXPECT_EQ(taken.message(), c.refusal);
      EXPECT_EQ(taken.exitStatus(), kExitUsage);
    }
  }
}

TEST_F(CopiesTest, CsvNumbersEveryCopyAfterTheSingleOne) {
  const std::string csv = captureOutput([&](std::FILE* out, std::FILE*) {
                            writeMeasurementCsv(measurement_, out);
                            return 0;
                          }).out;
  EXPECT_EQ(csv,
            "copy,run,phase1_ms,phase2_ms,phase3_ms,phase4_ms,total_ms\n"
            "0,1,90.000000,1.000000,1.000000,1.000000,93.000000\n"
            "0,2,95.000000,1.000000,1.000000,1.000000,98.000000\n"
            "0,3,100.000000,1.000000,1.000000,1.000000,103.000000\n"
            "1,1,100.000000,1.000000,1.000000,1.000000,103.000000\n"
            "1,2,110.000000,1.000000,1.000000,1.000000,113.000000\n"
            "1,3,90.000000,1.000000,1.000000,1.000000,93.000000\n"
            "2,1,120.000000,1.000000,1.000000,1.000000,123.000000\n"
            "2,2,130.000000,1.000000,1.000000,1.000000,133.000000\n"
            "2,3,125.000000,1.000000,1.000000,1.000000,128.000000\n");
}

TEST_F(CopiesTest, JsonGivesTheCopiesAndTheirFiguresPerPhase) {
  const MessagesIn english("C");
  const std::string json = captureOutput([&](std::FILE* out, std::FILE*) {
                             writeMeasurementJson(measurement_, out);
                             return 0;
                           }).out;
  for (const char* expected :
       {"\n  \"jobs\": 2,\n", "\n  \"jobs_timed_from\": \"release\",\n",
        "\"jobs_median_ms\": 115.000000, \"jobs_slowest_ms\": 125.000000, \"jobs_last_end_ms\": "
        "125.000000, \"scaling\": 1.5200, \"efficiency\": 0.7600}",
        "\"jobs_median_ms\": 118.000000, \"jobs_slowest_ms\": 128.000000, \"jobs_last_end_ms\": "
        "128.000000, \"scaling\": 1.5312, \"efficiency\": 0.7656}",
        "\"pinned_to\": [0, 1], \"not_pinned\": null}"}) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
  }
}

TEST_F(CopiesTest, TextTellsWhereTheCopiesRan) {
  const MessagesIn english("C");
  measurement_.copies->processors = {0, 1, 2, 5, 7, 8};
  const std::string text = captureOutput([&](std::FILE* out, std::FILE*) {
                             writeMeasurementText(measurement_, out);
                             return 0;
                           }).out;
  EXPECT_NE(text.find("Copies pinned one to a processor: 0-2,5,7-8\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Whole run                         98.000      118.000      128.000        "
                      "128.000      1.53      76.6 %\n"),
            std::string::npos)
      << text;
}

// A phase counts from the moment the reading's callback gives, not from when the callback
// returned: a copy let go 40 ms before it ran has those 40 ms in every phase.
TEST(CopiesTimingTest, APhaseCountsFromTheMomentTheReadingGives) {
  TempDir dir;
  Measurer measurer(dir.path(), [] { return monotonicNs() - 40'000'000; });
  const MeasuredRun run = measurer.run();
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    EXPECT_GE(run.phaseMs(phase), 40.0) << phase;
  }
}

// Real copies on threads: every copy's run starts at one moment, the release of the first
// reading, and each phase of every copy ends after the release that began it.
TEST(CopiesTimingTest, EveryCopyCountsFromTheCommonRelease) {
  TempDir dir;
  bool cut_short = true;
  const CopiesMeasurement copies = measureCopies(
      dir.path(), 3, 0, 2, [](int, int) {}, [] { return false; }, &cut_short);
  EXPECT_FALSE(cut_short);
  ASSERT_EQ(copies.counted.size(), 3u);
  for (std::size_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const std::vector<MeasuredRun>& runs : copies.counted) {
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[round].readings_ns[0], copies.counted[0][round].readings_ns[0]);
      for (int phase = 1; phase <= kPhaseCount; ++phase) EXPECT_GT(runs[round].phaseMs(phase), 0);
    }
  }
}

// A stop asked for while the copies start lets none of them run, and tells no round.
TEST(CopiesTimingTest, AStopBeforeTheStartRunsNoCopy) {
  TempDir dir;
  bool cut_short = false;
  int rounds_told = 0;
  const CopiesMeasurement copies = measureCopies(
      dir.path(), 2, 1, 3, [&](int, int) { ++rounds_told; }, [] { return true; }, &cut_short);
  EXPECT_TRUE(cut_short);
  EXPECT_EQ(rounds_told, 0);
  for (const std::vector<MeasuredRun>& runs : copies.counted) EXPECT_TRUE(runs.empty());
}

// Without copies nothing of them shows: the reports stay as they were.
TEST(CopiesAbsentTest, ReportsHoldNoneOfTheirKeys) {
  const Measurement measurement = measurementOf({}, {}, runsOf({90, 95, 100}));
  const std::string json = captureOutput([&](std::FILE* out, std::FILE*) {
                             writeMeasurementJson(measurement, out);
                             return 0;
                           }).out;
  for (const char* key : {"jobs", "scaling", "topology", "pinned_to", "copies_outnumber"}) {
    EXPECT_EQ(json.find(key), std::string::npos) << key;
  }
}

// Two sockets, one with a core of two SMT siblings; an offline processor has no topology, and
// cpufreq and the like are no processors.
TEST(ProcessorTopologyTest, CountsLogicalProcessorsCoresSocketsAndSiblings) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux's /sys under a root of the test's own; Windows asks its own calls";
#endif
  TempDir root;
  const auto processor = [&](const std::string& name, int package, int core) {
    std::filesystem::create_directories(root.file("sys/devices/system/cpu/" + name + "/topology"));
    root.write("sys/devices/system/cpu/" + name + "/topology/physical_package_id",
               std::to_string(package) + "\n");
    root.write("sys/devices/system/cpu/" + name + "/topology/core_id", std::to_string(core) + "\n");
  };
  processor("cpu0", 0, 0);
  processor("cpu1", 0, 0);
  processor("cpu2", 0, 1);
  processor("cpu10", 1, 0);
  std::filesystem::create_directories(root.file("sys/devices/system/cpu/cpu11"));
  std::filesystem::create_directories(root.file("sys/devices/system/cpu/cpufreq/topology"));
  const ProcessorTopology topology = readProcessorTopology(root.path());
  EXPECT_EQ(topology.logical, 4);
  EXPECT_EQ(topology.cores, 3);
  EXPECT_EQ(topology.sockets, 2);
  EXPECT_EQ(topology.threads_per_core, 2);
  EXPECT_EQ(readProcessorTopology(root.file("nowhere")).logical, 0);
}

}  // namespace
}  // namespace nopeustesti::testing
