// Exports folded into their entries as they are read: the runs of a machine's exports together,
// its machine found again, and what its exports say differently kept once.
#include "compare/gathered_entries.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/comparison_reports.h"
#include "support/export_file.h"

namespace nopeustesti::testing {
namespace {

// An export of one invocation whose figure k has runs base + k * 10, base + 1 + k * 10, ...
MeasurementExport exportOf(const std::string& host, const std::string& path, std::size_t runs,
                           double base) {
  MeasurementExport exported;
  exported.path = path;
  exported.host = host;
  exported.version = "1.1.0";
  exported.build_type = "Release";
  exported.timestamp = "2027-01-03T15:00:00Z";
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    for (std::size_t i = 0; i < runs; ++i) {
      exported.samples_ms[k].push_back(base + static_cast<double>(k * 10 + i));
    }
  }
  return exported;
}

std::vector<double> sortedRunsOf(GatheredEntry& entry, std::size_t k) {
  std::vector<double> scratch;
  const std::span<double> runs = entry.runsOf(k, scratch);
  std::vector<double> sorted(runs.begin(), runs.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Each figure's runs are those of its exports, however many each gives, and none of another
// figure or of another machine; an entry of one export is summarised as it is folded in.
TEST(EntryGathering, KeepsEachFiguresRunsOfAMachinesExportsTogether) {
  EntryGathering gathering(true);
  gathering.add(exportOf("kone-a", "a1.json", 3, 100));
  gathering.add(exportOf("kone-b", "b1.json", 2, 500));
  gathering.add(exportOf("kone-a", "a2.json", 1, 200));
  gathering.add(exportOf("kone-a", "a3.json", 2, 300));
  std::deque<GatheredEntry>& entries = gathering.gathered();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(gathering.files(), 4u);
  GatheredEntry& a = entries[0];
  GatheredEntry& b = entries[1];
  EXPECT_EQ(a.files, (std::vector<std::string>{"a1.json", "a2.json", "a3.json"}));
  EXPECT_EQ(a.invocations, 3u);
  EXPECT_FALSE(a.summarised);
  EXPECT_TRUE(b.summarised);
  EXPECT_EQ(b.summaries[kPhaseCount].median, 500 + 40 + 0.5);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    const double f = static_cast<double>(k * 10);
    EXPECT_EQ(a.runCount(k), 6u);
    EXPECT_EQ(sortedRunsOf(a, k),
              (std::vector<double>{100 + f, 101 + f, 102 + f, 200 + f, 300 + f, 301 + f}))
        << k;
    EXPECT_EQ(sortedRunsOf(b, k), (std::vector<double>{500 + f, 501 + f})) << k;
  }
}

// Kept apart, each file is an entry of its own even where the machine is one.
TEST(EntryGathering, KeepsEveryFileApartUnpooled) {
  EntryGathering gathering(false);
  gathering.add(exportOf("kone-a", "a1.json", 3, 100));
  gathering.add(exportOf("kone-a", "a2.json", 3, 100));
  ASSERT_EQ(gathering.gathered().size(), 2u);
  EXPECT_TRUE(gathering.gathered()[1].summarised);
}

// Many machines: each found again among the others, whatever the order they come in.
TEST(EntryGathering, FindsEachOfManyMachinesAgain) {
  EntryGathering gathering(true);
  constexpr std::size_t kMachines = 300;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t m = 0; m < kMachines; ++m) {
      const std::size_t machine = round == 0 ? m : kMachines - 1 - m;
      gathering.add(exportOf("kone" + std::to_string(machine), "f.json", 1, 100));
    }
  }
  ASSERT_EQ(gathering.gathered().size(), kMachines);
  for (std::size_t m = 0; m < kMachines; ++m) {
    EXPECT_EQ(gathering.gathered()[m].host, "kone" + std::to_string(m));
    EXPECT_EQ(gathering.gathered()[m].exports, 2u);
  }
}

// The first export's kernel and processors are kept by themselves; the later exports' only
// where they differ, each value once, and a value missing from the first is no difference.
TEST(EntryGathering, NotesTheSystemsThatAMachinesExportsDifferOn) {
  EntryGathering gathering(true);
  const auto add = [&](std::optional<std::string> kernel, std::optional<int> allowed) {
    MeasurementExport exported = exportOf("kone-a", "a.json", 1, 100);
    exported.kernel = std::move(kernel);
    exported.allowed_processors = allowed;
    gathering.add(std::move(exported));
  };
  add(std::nullopt, 8);
  add("Linux 6.1.0", 8);
  add("Linux 6.1.0", std::nullopt);
  const GatheredEntry& same = gathering.gathered()[0];
  EXPECT_EQ(gathering.kernels()[same.first_kernel], "Linux 6.1.0");
  EXPECT_EQ(same.first_allowed_processors, 8);
  EXPECT_FALSE(same.more_systems);
  add("Linux 6.2.0", 4);
  add("Linux 6.2.0", 16);
  add("Linux 6.1.0", 4);
  const GatheredEntry& mixed = gathering.gathered()[0];
  ASSERT_TRUE(mixed.more_systems);
  ASSERT_EQ(mixed.more_systems->kernels.size(), 1u);
  EXPECT_EQ(gathering.kernels()[mixed.more_systems->kernels[0]], "Linux 6.2.0");
  EXPECT_EQ(mixed.more_systems->allowed_processors, (std::vector<int>{4, 16}));
  std::vector<std::string> met;
  for (const std::uint32_t kernel : mixed.kernelsMet()) met.push_back(gathering.kernels()[kernel]);
  EXPECT_EQ(met, (std::vector<std::string>{"Linux 6.1.0", "Linux 6.2.0"}));
}

std::string jsonOf(const Comparison& comparison) {
  std::FILE* file = std::tmpfile();
  writeComparisonJson(comparison, file);
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return text;
}

// Exports of one invocation read without their medians, which the gathering then takes from
// its summaries (or, for a machine's later exports, from their samples), compare as those read
// with them: in files of both schemas, pooled and kept apart, by invocations and by runs.
TEST(EntryGathering, ComparesExportsReadWithoutTheirMediansAsThoseReadWithThem) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) {
    ExportFixture a = machineExport("kone-a", std::nullopt, spreadTimes(100 + i, 1, 9));
    a.timestamp = "2027-01-0" + std::to_string(i + 1) + "T10:00:00Z";
    texts.push_back(exportJson(a));
    ExportFixture b = machineExport("kone-b", std::nullopt, spreadTimes(90 + 2 * i, 1.5, 8));
    b.timestamp = "2027-01-0" + std::to_string(i + 1) + "T12:00:00Z";
    texts.push_back(exportJson(b));
  }
  texts.push_back(invocationsExportJson("kone-c", std::nullopt, {{95, 97, 96}, {99, 98, 97}}));
  for (const bool pool : {true, false}) {
    for (const CompareUnit unit : {CompareUnit::Invocations, CompareUnit::Runs}) {
      const ComparisonSettings settings{.pool = pool, .unit = unit};
      std::vector<MeasurementExport> with;
      EntryGathering without(pool);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string path = "kone" + std::to_string(i) + ".json";
        with.push_back(parseExport(texts[i], path));
        without.add(parseExport(texts[i], path, {.single_invocation_medians = false}));
      }
      StatisticsCache tables(settings.alpha);
      EXPECT_EQ(jsonOf(compareGathered(std::move(without), settings, tables)),
                jsonOf(compareExports(with, settings)))
          << pool << " " << static_cast<int>(unit);
    }
  }
}

}  // namespace
}  // namespace nopeustesti::testing
