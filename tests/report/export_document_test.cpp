// The document of an export holds, beside what the comparison checks, what the measuring
// parent reads of its invocations' own exports: the warm-up, the classic times, whether the
// run was cut short, and each context as the file writes it.
#include "report/export_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/export_file.h"

namespace nopeustesti::testing {
namespace {

TEST(ExportDocument, HoldsWhatTheMeasuringParentReads) {
  ExportFixture fixture = machineExport("kone7", std::nullopt, {100, 110});
  fixture.timestamp = "2026-12-24T23:59:58Z";
  const std::string text = exportJson(fixture);
  const ExportDocument document = readExportDocument(text, 64);
  EXPECT_EQ(document.timestamp.text, "2026-12-24T23:59:58Z");
  EXPECT_EQ(document.cut_short.kind, JsonKind::Boolean);
  EXPECT_FALSE(document.cut_short.boolean);
  ASSERT_EQ(document.warmup_total_ms.values.size(), 1u);
  EXPECT_DOUBLE_EQ(document.warmup_total_ms.values[0], 110.0);
  EXPECT_EQ(document.classic[0].number.value, 0.09);
  EXPECT_EQ(document.classic[4].number.value, 0.1);
  EXPECT_EQ(document.classic[1].number.form, JsonNumber::Form::Unsigned);
  // The context as the file writes it, for the parent to keep as it is.
  const std::size_t at = text.find("\"context\": ") + 11;
  EXPECT_EQ(document.context.raw, text.substr(at, text.find('}', at) + 1 - at));
  EXPECT_EQ(document.context.kernel.text, "Linux 6.1.0");
  ASSERT_EQ(document.figures.phases.size(), 4u);
  EXPECT_EQ(document.figures.total.samples_ms.values, (std::vector<double>{100, 110}));
}

TEST(ExportDocument, HoldsEachInvocationsOwnContextAndProcess) {
  const std::string text = invocationsExportJson("kone7", "Työkone 7", {{100, 104}, {110}});
  const ExportDocument document = readExportDocument(text, 64);
  ASSERT_EQ(document.invocations.size(), 2u);
  EXPECT_EQ(document.invocations[1].pid.number.whole, 4101);
  EXPECT_EQ(document.invocations[0].runs.number.whole, 2);
  EXPECT_NE(document.invocations[0].context.raw.find("\"build_type\""), std::string::npos);
  EXPECT_EQ(document.invocations[0].context.raw.front(), '{');
  EXPECT_EQ(document.invocations[0].context.raw.back(), '}');
  EXPECT_EQ(document.invocations[1].figures.total.samples_ms.values, std::vector<double>{110});
  EXPECT_FALSE(document.key_given_twice);
}

}  // namespace
}  // namespace nopeustesti::testing
