// The comparison's warnings name the entries they concern with the files' own texts whole,
// whatever bytes those hold.
#include "compare/comparison_warnings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/whole_text.h"
#include "support/export_file.h"

namespace nopeustesti::testing {
namespace {

using namespace std::string_literals;

TEST(FormattedWhole, KeepsEveryByteOfItsTextsAndPrintfsFormsOfTheRest) {
  EXPECT_EQ(formattedWhole("%s (%lu more) %s", "be\0ta"s, 2ul, "x\0"s), "be\0ta (2 more) x\0"s);
  // A translation may put its blanks in its own order.
  EXPECT_EQ(formattedWhole("%2$s, %1$s: %3$.2f", "yksi"s, "kaksi"s, 0.5), "kaksi, yksi: 0.50");
  // A text that holds what a marker looks like is put in as it is, not looked into again.
  const std::string marker_like =
      "\x01"
      "1\x02";
  EXPECT_EQ(formattedWhole("%s|%s", marker_like, "b"s), marker_like + "|b");
  EXPECT_EQ(formattedWhole("%s%%", ""s), "%");
}

MeasurementExport described(const std::string& description, const std::string& version = "1.1.0") {
  ExportFixture fixture = machineExport("kone", description, spreadTimes(100, 1, 6));
  fixture.version = version;
  MeasurementExport exported = parseExport(exportJson(fixture), description + ".json");
  return exported;
}

const ComparisonWarning& warningOf(const Comparison& comparison, const std::string& code) {
  const auto found =
      std::find_if(comparison.warnings.begin(), comparison.warnings.end(),
                   [&](const ComparisonWarning& warning) { return warning.code == code; });
  if (found == comparison.warnings.end()) throw std::runtime_error("no warning " + code);
  return *found;
}

// A NUL in a description or a version once ended the warning there, with the entries named
// after it: a file could hide the other machines from the warnings.
TEST(ComparisonWarnings, ANulInAFilesTextEndsNoWarning) {
  const std::string hiding = "pii\0lo\033[8m"s;
  const Comparison comparison = compareExports(
      {described(hiding, "1.1.0\0piilo"s), described("Kone B"), described("Kone C", "1.2.0")}, {});
  EXPECT_EQ(warningOf(comparison, kWarnSingleInvocation).message.substr(0, hiding.size() + 16),
            hiding + ", Kone B, Kone C");
  EXPECT_NE(warningOf(comparison, kWarnMixedVersions).message.find("(1.1.0, 1.1.0\0piilo, 1.2.0)"s),
            std::string::npos);
  EXPECT_EQ(warningOf(comparison, kWarnSingleInvocation).entries,
            (std::vector<std::string>{hiding, "Kone B", "Kone C"}));
}

TEST(ComparisonWarnings, NamesWhatWasLeftOutOfAFolder) {
  std::vector<ComparisonWarning> warnings;
  warnOfLeftOutFiles({}, warnings);
  EXPECT_TRUE(warnings.empty());
  warnOfLeftOutFiles({{"parvi/a\0.json"s, "a FIFO"}, {"parvi/b.json", "a loop of links"}},
                     warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, kWarnLeftOutFiles);
  EXPECT_EQ(warnings[0].message,
            "left out, as they cannot be read as exports: parvi/a\0.json (a FIFO), parvi/b.json "
            "(a loop of links)"s);
}

// One machine's export, made on the day under the kernel, with the processors it could use.
MeasurementExport madeUnder(const std::string& host, const std::string& day,
                            const std::optional<std::string>& kernel,
                            const std::optional<int>& allowed) {
  ExportFixture fixture = machineExport(host, std::nullopt, spreadTimes(100, 1, 6));
  fixture.timestamp = day + "T10:00:00Z";
  MeasurementExport exported = parseExport(exportJson(fixture), host + "-" + day + ".json");
  exported.kernel = kernel;
  exported.allowed_processors = allowed;
  return exported;
}

std::vector<std::string> codesOf(const Comparison& comparison) {
  std::vector<std::string> codes;
  for (const ComparisonWarning& warning : comparison.warnings) codes.push_back(warning.code);
  return codes;
}

bool holds(const std::vector<std::string>& codes, const std::string& code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// What pools into one entry should be one system: another kernel, or another number of
// processors the process could use, is named; another day is not.
TEST(ComparisonWarnings, NamesTheEntriesWhoseExportsRanOnDifferentSystems) {
  const std::vector<MeasurementExport> exports{
      madeUnder("kone-a", "2026-12-01", "Linux 6.1.0", 4),
      madeUnder("kone-a", "2026-12-24", "Linux 6.1.0", 4),
      madeUnder("kone-b", "2026-12-01", "Linux 6.1.0", 8),
      madeUnder("kone-b", "2026-12-02", "Linux 6.5.0", 2),
      madeUnder("kone-c", "2026-12-01", "Linux 6.1.0", 4),
      // Not known is not different: older exports do not say.
      madeUnder("kone-c", "2026-12-02", std::nullopt, std::nullopt),
      madeUnder("kone-d", "2026-12-01", "Linux 6.1.0", 4),
      madeUnder("kone-d", "2026-12-01", "Linux 6.1.0\0x"s, 4)};
  const Comparison pooled = compareExports(exports, {});
  const ComparisonWarning& kernels = warningOf(pooled, kWarnMixedKernels);
  EXPECT_EQ(kernels.message,
            "the exports of kone-b, kone-d ran under different kernels (Linux 6.1.0, Linux 6.5.0, "
            "Linux 6.1.0\0x), which can change what the machine does in a run: keep them apart "
            "with --no-pool"s);
  EXPECT_EQ(kernels.entries, (std::vector<std::string>{"kone-b", "kone-d"}));
  const ComparisonWarning& allowed = warningOf(pooled, kWarnMixedAllowedProcessors);
  EXPECT_EQ(allowed.message,
            "the exports of kone-b could use different numbers of processors (8, 2): keep them "
            "apart with --no-pool");
  EXPECT_EQ(allowed.entries, std::vector<std::string>{"kone-b"});

  const std::vector<std::string> apart = codesOf(compareExports(exports, {.pool = false}));
  EXPECT_FALSE(holds(apart, kWarnMixedKernels));
  EXPECT_FALSE(holds(apart, kWarnMixedAllowedProcessors));
  const std::vector<std::string> days_apart =
      codesOf(compareExports({exports[0], exports[1], exports[4], exports[5]}, {}));
  EXPECT_FALSE(holds(days_apart, kWarnMixedKernels));
  EXPECT_FALSE(holds(days_apart, kWarnMixedAllowedProcessors));
}

// One machine measured under Linux and under Windows compares, with a word that the systems
// differ, whether its exports pool into one entry or stay apart; one system alone, or exports
// that do not say, give none.
TEST(ComparisonWarnings, NamesTheOperatingSystemsWhenExportsRanUnderSeveral) {
  const MeasurementExport linux_a = madeUnder("kone-a", "2026-12-01", "Linux 6.1.0", 4);
  const MeasurementExport windows_a = madeUnder("kone-a", "2026-12-02", "Windows 10.0.19045", 4);
  const MeasurementExport linux_b = madeUnder("kone-b", "2026-12-01", "Linux 6.5.0", 4);
  const MeasurementExport unknown_c = madeUnder("kone-c", "2026-12-01", std::nullopt, 4);

  const Comparison pooled = compareExports({linux_a, windows_a, linux_b, unknown_c}, {});
  const ComparisonWarning& systems = warningOf(pooled, kWarnMixedOperatingSystems);
  EXPECT_EQ(systems.message,
            "the exports ran under different operating systems (Linux: kone-a, kone-b; Windows: "
            "kone-a): the system's own work is part of every figure, so a difference between "
            "them is the systems' as well as the machines'");
  EXPECT_EQ(systems.entries, (std::vector<std::string>{"kone-a", "kone-b"}));
  // Pooled, the one machine's entry also ran under two kernels.
  EXPECT_TRUE(holds(codesOf(pooled), kWarnMixedKernels));

  const Comparison apart = compareExports({linux_a, windows_a}, {.pool = false});
  const std::vector<std::string> apart_codes = codesOf(apart);
  EXPECT_TRUE(holds(apart_codes, kWarnMixedOperatingSystems));
  EXPECT_FALSE(holds(apart_codes, kWarnMixedKernels));
  EXPECT_EQ(warningOf(apart, kWarnMixedOperatingSystems).entries.size(), 2u);

  EXPECT_FALSE(holds(codesOf(compareExports({linux_a, linux_b, unknown_c}, {})),
                     kWarnMixedOperatingSystems));
  EXPECT_FALSE(
      holds(codesOf(compareExports({windows_a, unknown_c}, {})), kWarnMixedOperatingSystems));
}

}  // namespace
}  // namespace nopeustesti::testing
