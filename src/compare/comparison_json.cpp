#include <nlohmann/json.hpp>
#include <string>

#include "compare/comparison_reports.h"

namespace nopeustesti {

namespace {

using nlohmann::ordered_json;

ordered_json optionalNumber(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json optionalCount(const std::optional<std::size_t>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json figureJson(const FigureComparison& figure, bool by_runs) {
  ordered_json json;
  json["median_ms"] = figure.summary.median;
  json["ci_low_ms"] = optionalNumber(figure.summary.ci_low);
  json["ci_high_ms"] = optionalNumber(figure.summary.ci_high);
  json["samples"] = figure.samples;
  json["speed_ratio"] = figure.speed_ratio;
  json["speed_ratio_ci_low"] = optionalNumber(figure.speed_ratio_low);
  json["speed_ratio_ci_high"] = optionalNumber(figure.speed_ratio_high);
  json["p_value"] = optionalNumber(figure.p_value);
  json["significant"] =
      figure.significant ? ordered_json(*figure.significant) : ordered_json(nullptr);
  json["detectable_difference_pct"] = optionalNumber(figure.detectable_difference_pct);
  json["invocations_for_5_pct"] = optionalCount(figure.invocations_for_5_pct);
  json["invocations_for_10_pct"] = optionalCount(figure.invocations_for_10_pct);
  json["significance_level"] = figure.significance_level;
  // By runs the interval is that of the medians' 95 % intervals, whatever the level.
  json["interval_level"] = by_runs ? 0.95 : 1 - figure.significance_level;
  return json;
}

// Phases 1 to 4 as a list, each with its number, and the whole run.
void addFigures(ordered_json& json, const std::array<FigureComparison, kFigureCount>& figures,
                bool by_runs) {
  ordered_json phases = ordered_json::array();
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    ordered_json figure{{"phase", phase}};
    figure.update(figureJson(figures[static_cast<std::size_t>(phase - 1)], by_runs));
    phases.push_back(std::move(figure));
  }
  json["phases"] = std::move(phases);
  json["total"] = figureJson(figures[kPhaseCount], by_runs);
}

ordered_json copiesJson(const std::optional<CopiesComparison>& copies) {
  if (!copies) return nullptr;
  ordered_json json;
  json["jobs"] = copies->jobs;
  json["invocations"] = copies->invocations;
  json["sittings"] = copies->sittings;
  addFigures(json, copies->figures, false);
  json["scaling"] = copies->scaling;
  return json;
}

const char* testName(const std::optional<VerdictTest>& test) {
  if (!test) return nullptr;
  switch (*test) {
    case VerdictTest::Sittings:
      return "sittings";
    case VerdictTest::Paired:
      return "paired";
    case VerdictTest::Runs:
      return "runs";
  }
  return nullptr;
}

ordered_json entryJson(const ComparisonEntry& entry, bool by_runs) {
  ordered_json json;
  json["files"] = entry.files;
  json["label"] = entry.label;
  json["invocations"] = entry.invocations;
  json["sittings"] = entry.sittings;
  const char* test = testName(entry.test);
  json["test"] = test ? ordered_json(test) : ordered_json(nullptr);
  json["pairs"] = entry.test == VerdictTest::Paired ? ordered_json(entry.pairs) : nullptr;
  json["unpaired_invocations"] =
      entry.test == VerdictTest::Paired ? ordered_json(entry.unpaired_invocations) : nullptr;
  json["host"] = entry.host;
  json["description"] =
      entry.description ? ordered_json(*entry.description) : ordered_json(nullptr);
  json["version"] = entry.version;
  json["build_type"] = entry.build_type;
  json["processor"] = entry.processor ? ordered_json(*entry.processor) : ordered_json(nullptr);
  json["processors"] = entry.processors ? ordered_json(*entry.processors) : ordered_json(nullptr);
  addFigures(json, entry.figures, by_runs);
  json["geomean_speed_ratio"] = entry.geomean_speed_ratio;
  json["copies"] = copiesJson(entry.copies);
  return json;
}

}  // namespace

void writeComparisonJson(const Comparison& comparison, std::FILE* out) {
  ordered_json json;
  json["alpha"] = comparison.alpha;
  const bool by_runs = comparison.unit == CompareUnit::Runs;
  json["unit"] = by_runs ? "runs" : "invocations";
  // Each phase is one of a family of four, tested at this level; the whole run at alpha.
  json["phase_alpha"] = comparison.alpha / kPhaseFamily;
  json["sitting_seconds"] = comparison.sitting_seconds;
  json["pair_seconds"] = comparison.pair_seconds;
  json["baseline"] = comparison.baseline;
  // The place of the entry whose copies the others' are compared with, if any has copies.
  json["copies_baseline"] = nullptr;
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    const auto& copies = comparison.entries[e].copies;
    if (copies && copies->baseline) json["copies_baseline"] = e;
  }
  ordered_json entries = ordered_json::array();
  for (const ComparisonEntry& entry : comparison.entries)
    entries.push_back(entryJson(entry, by_runs));
  json["entries"] = std::move(entries);
  ordered_json warnings = ordered_json::array();
  for (const ComparisonWarning& warning : comparison.warnings) {
    warnings.push_back(
        {{"code", warning.code}, {"message", warning.message}, {"entries", warning.entries}});
  }
  json["warnings"] = std::move(warnings);
  // File names are bytes, not always UTF-8: what JSON cannot hold becomes U+FFFD.
  const std::string text = json.dump(2, ' ', false, ordered_json::error_handler_t::replace);
  std::fprintf(out, "%s\n", text.c_str());
}

}  // namespace nopeustesti
