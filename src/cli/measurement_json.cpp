/*
 * Builds the whole JSON report in one string and writes it with a single call. The punctuation is
 * put together by hand, so each part has to leave the commas and brackets as the next part expects
 * them. Texts go through jsonString and measured times through jsonNumber.
 */
#include <string>

#include "cli/json_text.h"
#include "cli/measurement_reports.h"

namespace nopeustesti {

namespace {

// Gives members without the surrounding braces, so that the caller can put its own, such as the
// name, in front of them in the same object.
std::string jsonSummary(const Measurement& measurement, int k) {
  const Summary& summary = measurement.summaries[k];
  std::string text = "\"median_ms\": " + jsonNumber(summary.median, 6) +
                     ", \"min_ms\": " + jsonNumber(summary.minimum, 6) +
                     ", \"max_ms\": " + jsonNumber(summary.maximum, 6) +
                     ", \"spread_pct\": " + jsonNumber(summary.spread_percent, 3) +
                     ", \"samples_ms\": [";
  const std::vector<MeasuredRun>& runs = measurement.counted;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    text += (i == 0 ? "" : ", ") + jsonNumber(runs[i].figureMs(k), 6);
  }
  return text + "]";
}

}  // namespace

void writeMeasurementJson(const Measurement& measurement, std::FILE* out) {
  const MachineContext& context = measurement.context;
  std::string json = "{\n  \"version\": " + jsonString(context.version) +
                     ",\n  \"runs\": " + std::to_string(measurement.counted.size()) +
                     ",\n  \"warmup\": ";
  // The key is written even without a warm-up, with null as its value, so readers find the same
  // members in each report.
  if (measurement.warmup) {
    json += "{\"total_ms\": " + jsonNumber(measurement.warmup->totalMs(), 6) + ", \"phases_ms\": [";
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      json += (phase == 1 ? "" : ", ") + jsonNumber(measurement.warmup->phaseMs(phase), 6);
    }
    json += "]}";
  } else {
    json += "null";
  }
  // A negative load average means that there is none, and becomes null.
  json += ",\n  \"context\": {\"processor\": " + jsonString(context.processor) +
          ", \"processors\": " + std::to_string(context.processors) +
          ", \"kernel\": " + jsonString(context.kernel) + ", \"load_average\": " +
          (context.load_average >= 0 ? jsonNumber(context.load_average, 2) : "null") +
          ", \"build_type\": " + jsonString(context.build_type) +
          ", \"optimised\": " + (context.optimised ? "true" : "false") + "}";
  json += ",\n  \"phases\": [";
  for (int k = 0; k < kPhaseCount; ++k) {
    // The std::string is needed here: without it the + would have two character pointers to add.
    // The name follows the user's language, while the phase number does not.
    json += std::string(k == 0 ? "" : ",") + "\n    {\"phase\": " + std::to_string(k + 1) +
            ", \"name\": " + jsonString(nameOfFigure(k)) + ", " + jsonSummary(measurement, k) + "}";
  }
  // Index kPhaseCount, one past the last phase, is the whole run.
  json += "\n  ],\n  \"total\": {\"name\": " + jsonString(nameOfFigure(kPhaseCount)) + ", " +
          jsonSummary(measurement, kPhaseCount) + "}";
  // These figures come from one actual run, so they belong together, unlike the medians above,
  // which may each stem from a different run.
  const PhaseTimes& classic = measurement.medianRun().classic;
  json += ",\n  \"classic\": {";
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    json += "\"phase" + std::to_string(phase) + "\": " + jsonFromNumberForm(classic.phase(phase)) +
            ", ";
  }
  // The total comes last, which is why each phase before it could end with a comma.
  json += "\"total\": " + jsonFromNumberForm(classic.total()) + "},\n  \"warnings\": [";
  for (std::size_t i = 0; i < measurement.warnings.size(); ++i) {
    json += (i == 0 ? "" : ", ") + jsonString(measurement.warnings[i]);
  }
  json += "]\n}\n";
  std::fputs(json.c_str(), out);
}

}  // namespace nopeustesti
