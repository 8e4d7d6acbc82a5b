#include <string>
#include <utility>

#include "compare/comparison_reports.h"
#include "report/json_writer.h"

namespace nopeustesti {

namespace {

void optionalCount(JsonWriter& json, const std::optional<std::size_t>& value) {
  value ? json.count(*value) : json.null();
}

void figureJson(JsonWriter& json, const FigureComparison& figure) {
  json.key("median_ms");
  json.number(figure.summary.median);
  json.key("ci_low_ms");
  json.optionalNumber(figure.summary.ci_low);
  json.key("ci_high_ms");
  json.optionalNumber(figure.summary.ci_high);
  json.key("samples");
  json.count(figure.samples);
  json.key("speed_ratio");
  json.number(figure.speed_ratio);
  json.key("speed_ratio_ci_low");
  json.optionalNumber(figure.speed_ratio_low);
  json.key("speed_ratio_ci_high");
  json.optionalNumber(figure.speed_ratio_high);
  json.key("p_value");
  json.optionalNumber(figure.p_value);
  json.key("significant");
  figure.significant ? json.boolean(*figure.significant) : json.null();
  json.key("detectable_difference_pct");
  json.optionalNumber(figure.detectable_difference_pct);
  json.key("invocations_for_5_pct");
  optionalCount(json, figure.invocations_for_5_pct);
  json.key("invocations_for_10_pct");
  optionalCount(json, figure.invocations_for_10_pct);
}

// Phases 1 to 4 as a list, each with its number, and the whole run.
void figuresJson(JsonWriter& json, const std::array<FigureComparison, kFigureCount>& figures) {
  json.key("phases");
  json.beginList();
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    json.beginObject();
    json.key("phase");
    json.integer(phase);
    figureJson(json, figures[static_cast<std::size_t>(phase - 1)]);
    json.endObject();
  }
  json.endList();
  json.key("total");
  json.beginObject();
  figureJson(json, figures[kPhaseCount]);
  json.endObject();
}

void copiesJson(JsonWriter& json, const std::optional<CopiesComparison>& copies) {
  if (!copies) return json.null();
  json.beginObject();
  json.key("jobs");
  json.integer(copies->jobs);
  json.key("invocations");
  json.count(copies->invocations);
  figuresJson(json, copies->figures);
  json.key("scaling");
  json.number(copies->scaling);
  json.endObject();
}

void entryJson(JsonWriter& json, const ComparisonEntry& entry) {
  json.beginObject();
  json.key("files");
  json.beginList();
  for (const std::string& file : entry.files) json.string(file);
  json.endList();
  json.key("label");
  json.string(entry.label);
  json.key("invocations");
  json.count(entry.invocations);
  json.key("host");
  json.string(entry.host);
  json.key("description");
  json.optionalString(entry.description);
  json.key("version");
  json.string(entry.version);
  json.key("build_type");
  json.string(entry.build_type);
  json.key("processor");
  json.optionalString(entry.processor);
  json.key("processors");
  entry.processors ? json.integer(*entry.processors) : json.null();
  figuresJson(json, entry.figures);
  json.key("geomean_speed_ratio");
  json.number(entry.geomean_speed_ratio);
  json.key("copies");
  copiesJson(json, entry.copies);
  json.endObject();
}

// An entry of the gate: its place and label, and the ratio that put it where it is.
void gateEntryJson(JsonWriter& json, const Comparison& comparison,
                   const SlowdownGate::Entry& entry) {
  json.beginObject();
  json.key("entry");
  json.count(entry.entry);
  json.key("label");
  json.string(comparison.entries[entry.entry].label);
  json.key("speed_ratio");
  json.number(entry.speed_ratio);
  json.key("speed_ratio_ci_low");
  json.optionalNumber(entry.speed_ratio_low);
  json.key("speed_ratio_ci_high");
  json.optionalNumber(entry.speed_ratio_high);
  json.endObject();
}

void gateJson(JsonWriter& json, const Comparison& comparison, const SlowdownGate* gate) {
  if (!gate) return json.null();
  json.beginObject();
  json.key("fail_slower_pct");
  json.number(gate->percent);
  json.key("speed_ratio_limit");
  json.number(gate->ratio_limit);
  json.key("failed");
  json.boolean(gate->failed());
  for (const auto& [key, entries] :
       {std::pair{"failing", &gate->failing}, std::pair{"undecided", &gate->undecided},
        std::pair{"passing", &gate->passing}}) {
    json.key(key);
    json.beginList();
    for (const SlowdownGate::Entry& entry : *entries) gateEntryJson(json, comparison, entry);
    json.endList();
  }
  json.endObject();
}

void warningsJson(JsonWriter& json, const std::vector<ComparisonWarning>& warnings) {
  json.key("warnings");
  json.beginList();
  for (const ComparisonWarning& warning : warnings) {
    json.beginObject();
    json.key("code");
    json.string(warning.code);
    json.key("message");
    json.string(warning.message);
    json.key("entries");
    json.beginList();
    for (const std::string& entry : warning.entries) json.string(entry);
    json.endList();
    json.endObject();
  }
  json.endList();
}

}  // namespace

void writeComparisonJson(const Comparison& comparison, std::FILE* out) {
  writeComparisonJson(comparison, nullptr, out);
}

// Written entry by entry as it goes, so that a fleet's report never stands whole in memory.
void writeComparisonJson(const Comparison& comparison, const SlowdownGate* gate, std::FILE* out) {
  JsonWriter json(out);
  json.beginObject();
  json.key("schema_version");
  json.integer(kComparisonSchemaVersion);
  json.key("alpha");
  json.number(comparison.alpha);
  json.key("unit");
  json.string(comparison.unit == CompareUnit::Runs ? "runs" : "invocations");
  json.key("baseline");
  json.count(comparison.baseline);
  // The place of the entry whose copies the others' are compared with, if any has copies.
  json.key("copies_baseline");
  std::optional<std::size_t> copies_baseline;
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    const auto& copies = comparison.entries[e].copies;
    if (copies && copies->baseline) copies_baseline = e;
  }
  optionalCount(json, copies_baseline);
  json.key("entries");
  json.beginList();
  for (const ComparisonEntry& entry : comparison.entries) entryJson(json, entry);
  json.endList();
  warningsJson(json, comparison.warnings);
  json.key("gate");
  gateJson(json, comparison, gate);
  json.endObject();
  json.finish();
}

}  // namespace nopeustesti
