#include <nlohmann/json.hpp>
#include <string>
#include <utility>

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

ordered_json figureJson(const FigureComparison& figure) {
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
  return json;
}

// Phases 1 to 4 as a list, each with its number, and the whole run.
void addFigures(ordered_json& json, const std::array<FigureComparison, kFigureCount>& figures) {
  ordered_json phases = ordered_json::array();
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    ordered_json figure{{"phase", phase}};
    figure.update(figureJson(figures[static_cast<std::size_t>(phase - 1)]));
    phases.push_back(std::move(figure));
  }
  json["phases"] = std::move(phases);
  json["total"] = figureJson(figures[kPhaseCount]);
}

ordered_json copiesJson(const std::optional<CopiesComparison>& copies) {
  if (!copies) return nullptr;
  ordered_json json;
  json["jobs"] = copies->jobs;
  json["invocations"] = copies->invocations;
  addFigures(json, copies->figures);
  json["scaling"] = copies->scaling;
  return json;
}

ordered_json entryJson(const ComparisonEntry& entry) {
  ordered_json json;
  json["files"] = entry.files;
  json["label"] = entry.label;
  json["invocations"] = entry.invocations;
  json["host"] = entry.host;
  json["description"] =
      entry.description ? ordered_json(*entry.description) : ordered_json(nullptr);
  json["version"] = entry.version;
  json["build_type"] = entry.build_type;
  json["processor"] = entry.processor ? ordered_json(*entry.processor) : ordered_json(nullptr);
  json["processors"] = entry.processors ? ordered_json(*entry.processors) : ordered_json(nullptr);
  addFigures(json, entry.figures);
  json["geomean_speed_ratio"] = entry.geomean_speed_ratio;
  json["copies"] = copiesJson(entry.copies);
  return json;
}

// An entry of the gate: its place and label, and the ratio that put it where it is.
ordered_json gateEntryJson(const Comparison& comparison, const SlowdownGate::Entry& entry) {
  ordered_json json;
  json["entry"] = entry.entry;
  json["label"] = comparison.entries[entry.entry].label;
  json["speed_ratio"] = entry.speed_ratio;
  json["speed_ratio_ci_low"] = optionalNumber(entry.speed_ratio_low);
  json["speed_ratio_ci_high"] = optionalNumber(entry.speed_ratio_high);
  return json;
}

ordered_json gateJson(const Comparison& comparison, const SlowdownGate* gate) {
  if (!gate) return nullptr;
  ordered_json json;
  json["fail_slower_pct"] = gate->percent;
  json["speed_ratio_limit"] = gate->ratio_limit;
  json["failed"] = gate->failed();
  for (const auto& [key, entries] :
       {std::pair{"failing", &gate->failing}, std::pair{"undecided", &gate->undecided},
        std::pair{"passing", &gate->passing}}) {
    ordered_json list = ordered_json::array();
    for (const SlowdownGate::Entry& entry : *entries) {
      list.push_back(gateEntryJson(comparison, entry));
    }
    json[key] = std::move(list);
  }
  return json;
}

}  // namespace

void writeComparisonJson(const Comparison& comparison, std::FILE* out) {
  writeComparisonJson(comparison, nullptr, out);
}

void writeComparisonJson(const Comparison& comparison, const SlowdownGate* gate, std::FILE* out) {
  ordered_json json;
  json["schema_version"] = kComparisonSchemaVersion;
  json["alpha"] = comparison.alpha;
  json["unit"] = comparison.unit == CompareUnit::Runs ? "runs" : "invocations";
  json["baseline"] = comparison.baseline;
  // The place of the entry whose copies the others' are compared with, if any has copies.
  json["copies_baseline"] = nullptr;
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    const auto& copies = comparison.entries[e].copies;
    if (copies && copies->baseline) json["copies_baseline"] = e;
  }
  ordered_json entries = ordered_json::array();
  for (const ComparisonEntry& entry : comparison.entries) entries.push_back(entryJson(entry));
  json["entries"] = std::move(entries);
  ordered_json warnings = ordered_json::array();
  for (const ComparisonWarning& warning : comparison.warnings) {
    warnings.push_back(
        {{"code", warning.code}, {"message", warning.message}, {"entries", warning.entries}});
  }
  json["warnings"] = std::move(warnings);
  json["gate"] = gateJson(comparison, gate);
  // File names are bytes, not always UTF-8: what JSON cannot hold becomes U+FFFD.
  const std::string text = json.dump(2, ' ', false, ordered_json::error_handler_t::replace);
  std::fprintf(out, "%s\n", text.c_str());
}

}  // namespace nopeustesti
