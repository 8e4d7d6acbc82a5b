/*
 * Writes a comparison as one JSON object, straight from the comparison's data and in a fixed order
 * of keys. The top level gives the settings and the baseline's place, then the entries, the
 * warnings and the gate. Each entry writes its own fields and hands its phases and whole run to
 * the helpers that its copies use too. The helpers share one writer and rely on call order: a key
 * must be written just before its value, and each object or list opened must be closed. Values
 * that do not apply are written as null, so the keys stay the same from entry to entry.
 */
#include <string>
#include <utility>

#include "compare/comparison_reports.h"
#include "report/json_writer.h"

namespace nopeustesti {

namespace {

void optionalCount(JsonWriter& json, const std::optional<std::size_t>& value) {
  value ? json.count(*value) : json.null();
}

// Adds its keys to an object that the caller has opened and will close, which lets a phase put its
// number in front of them.
void figureJson(JsonWriter& json, const FigureComparison& figure, bool by_runs) {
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
  // The condition asks whether there is a verdict, and the star reads it: null means none was
  // reached, false that the difference was not significant.
  figure.significant ? json.boolean(*figure.significant) : json.null();
  json.key("detectable_difference_pct");
  json.optionalNumber(figure.detectable_difference_pct);
  json.key("invocations_for_5_pct");
  optionalCount(json, figure.invocations_for_5_pct);
  json.key("invocations_for_10_pct");
  optionalCount(json, figure.invocations_for_10_pct);
  json.key("significance_level");
  json.number(figure.significance_level);
  // By runs the interval is that of the medians' 95 % intervals, whatever the level.
  json.key("interval_level");
  // By invocations a significance level of 0.0125 gives an interval level of 0.9875.
  json.number(by_runs ? 0.95 : 1 - figure.significance_level);
}

// Phases 1 to 4 as a list, each with its number, and the whole run.
void figuresJson(JsonWriter& json, const std::array<FigureComparison, kFigureCount>& figures,
                 bool by_runs) {
  json.key("phases");
  json.beginList();
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    json.beginObject();
    json.key("phase");
    json.integer(phase);
    // Phases count from 1 but the array from 0, so phase 1 is figures[0]; the whole run follows
    // the last phase, at figures[kPhaseCount].
    figureJson(json, figures[static_cast<std::size_t>(phase - 1)], by_runs);
    json.endObject();
  }
  json.endList();
  json.key("total");
  json.beginObject();
  figureJson(json, figures[kPhaseCount], by_runs);
  json.endObject();
}

// Writes the value for a key the caller has already written, so it must write something even
// without copies: null.
void copiesJson(JsonWriter& json, const Boxed<CopiesComparison>& copies) {
  if (!copies) return json.null();
  json.beginObject();
  json.key("jobs");
  json.integer(copies->count);
  json.key("invocations");
  json.count(copies->invocations);
  json.key("sittings");
  json.count(copies->sittings);
  // Passes false even when the comparison is by runs, so the interval level of copies always
  // follows from their significance level.
  figuresJson(json, copies->figures, false);
  json.key("scaling");
  json.number(copies->scaling);
  json.endObject();
}

// Gives nullptr when no test was made, which the caller must turn into null instead of passing it
// on as a string.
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

void entryJson(JsonWriter& json, const ComparisonEntry& entry, bool by_runs) {
  json.beginObject();
  json.key("files");
  json.beginList();
  for (const std::string& file : entry.files) json.string(file);
  json.endList();
  json.key("label");
  json.string(entry.label);
  json.key("invocations");
  json.count(entry.invocations);
  json.key("sittings");
  json.count(entry.sittings);
  json.key("test");
  const char* test = testName(entry.test);
  test ? json.string(test) : json.null();
  // An empty optional compares unequal to Paired, so the two counts below are null both for
  // another test and for none; a 0 there is a real count from a paired test.
  const bool paired = entry.test == VerdictTest::Paired;
  json.key("pairs");
  paired ? json.count(entry.pairs) : json.null();
  json.key("unpaired_invocations");
  paired ? json.count(entry.unpaired_invocations) : json.null();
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
  figuresJson(json, entry.figures, by_runs);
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
  // The gate's entry is an index into this comparison's entries, so the gate must have been made
  // from the same comparison with its entries in the same order.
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
  // The pairs hold pointers, so the gate's lists are not copied. All three keys are written each
  // time, with an empty list where no entry belongs.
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
    // These are strings, unlike the gate's "entry", which is a position.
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
  // The writer is given the output file itself, so the order of the calls below is the order of
  // the keys in the report.
  JsonWriter json(out);
  json.beginObject();
  json.key("schema_version");
  json.integer(kComparisonSchemaVersion);
  json.key("alpha");
  json.number(comparison.alpha);
  const bool by_runs = comparison.unit == CompareUnit::Runs;
  json.key("unit");
  json.string(by_runs ? "runs" : "invocations");
  // Each phase is one of a family of four, tested at this level; the whole run at alpha.
  json.key("phase_alpha");
  // With alpha at 0.05 and a family of four, this is 0.0125.
  json.number(comparison.alpha / kPhaseFamily);
  json.key("sitting_seconds");
  json.number(comparison.sitting_seconds);
  json.key("pair_seconds");
  json.number(comparison.pair_seconds);
  json.key("baseline");
  json.count(comparison.baseline);
  // The place of the entry whose copies the others' are compared with, if any has copies.
  json.key("copies_baseline");
  // Stays empty, and is written as null, unless an entry has copies marked as the baseline. The
  // loop does not stop at a match, so the last one marked would win.
  std::optional<std::size_t> copies_baseline;
  for (std::size_t e = 0; e < comparison.entries.size(); ++e) {
    const auto& copies = comparison.entries[e].copies;
    if (copies && copies->baseline) copies_baseline = e;
  }
  optionalCount(json, copies_baseline);
  json.key("entries");
  json.beginList();
  // Keeps the order of the vector, since "baseline", "copies_baseline" and the gate's "entry" are
  // positions in this list, counted from 0. Sorting or skipping entries here would make them point
  // at the wrong ones.
  for (const ComparisonEntry& entry : comparison.entries) entryJson(json, entry, by_runs);
  json.endList();
  warningsJson(json, comparison.warnings);
  json.key("gate");
  gateJson(json, comparison, gate);
  json.endObject();
  json.finish();
}

}  // namespace nopeustesti
