#include <string>

#include "measure/measurement_reports.h"
#include "report/json_text.h"

namespace nopeustesti {

namespace {

std::string jsonOrNull(const std::optional<double>& value, int decimals) {
  return value ? jsonNumber(*value, decimals) : "null";
}

std::string jsonSummary(const Measurement& measurement, int k) {
  const Summary& summary = measurement.summaries[k];
  std::string text = "\"median_ms\": " + jsonNumber(summary.median, 6) +
                     ", \"min_ms\": " + jsonNumber(summary.minimum, 6) +
                     ", \"max_ms\": " + jsonNumber(summary.maximum, 6) +
                     ", \"mean_ms\": " + jsonNumber(summary.mean, 6) +
                     ", \"stddev_ms\": " + jsonNumber(summary.stddev, 6) +
                     ", \"ci_low_ms\": " + jsonOrNull(summary.ci_low, 6) +
                     ", \"ci_high_ms\": " + jsonOrNull(summary.ci_high, 6) +
                     ", \"spread_pct\": " + jsonNumber(summary.spread_percent, 3) +
                     ", \"samples_ms\": [";
  const std::vector<MeasuredRun>& runs = measurement.counted;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    text += (i == 0 ? "" : ", ") + jsonNumber(runs[i].figureMs(k), 6);
  }
  text += "]";
  if (const auto& copies = measurement.copies) {
    text += ", \"jobs_median_ms\": " + jsonNumber(copies->median_ms[k], 6) +
            ", \"jobs_slowest_ms\": " + jsonNumber(copies->slowest_ms[k], 6) +
            ", \"jobs_last_end_ms\": " + jsonNumber(copies->last_end_ms[k], 6) +
            ", \"scaling\": " + jsonNumber(copies->scaling[k], 4) +
            ", \"efficiency\": " + jsonNumber(copies->efficiency[k], 4);
  }
  return text;
}

// With copies: how the processors stand, and where the copies ran.
std::string jsonCopiesContext(const Measurement& measurement) {
  if (!measurement.copies) return "";
  const ProcessorTopology& topology = measurement.context.topology;
  const auto knownOrNull = [](int value) { return value > 0 ? std::to_string(value) : "null"; };
  std::string text = ", \"topology\": {\"logical\": " + knownOrNull(topology.logical) +
                     ", \"cores\": " + knownOrNull(topology.cores) +
                     ", \"sockets\": " + knownOrNull(topology.sockets) +
                     ", \"threads_per_core\": " + knownOrNull(topology.threads_per_core) +
                     ", \"allowed\": " + knownOrNull(measurement.context.allowed_processors) +
                     "}, \"pinned_to\": ";
  const std::vector<int>& processors = measurement.copies->processors;
  if (processors.empty()) {
    return text + "null, \"not_pinned\": " + jsonString(measurement.copies->not_pinned);
  }
  text += "[";
  for (std::size_t i = 0; i < processors.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(processors[i]);
  }
  return text + "], \"not_pinned\": null";
}

std::string jsonRunPhases(const MeasuredRun& run) {
  std::string text = "{\"total_ms\": " + jsonNumber(run.totalMs(), 6) + ", \"phases_ms\": [";
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    text += (phase == 1 ? "" : ", ") + jsonNumber(run.phaseMs(phase), 6);
  }
  return text + "]}";
}

// Each process of --invocations: its own context, runs and samples.
std::string jsonInvocations(const Measurement& measurement) {
  std::string text = ",\n  \"invocations\": [";
  for (std::size_t i = 0; i < measurement.invocations.size(); ++i) {
    const InvocationMeasurement& invocation = measurement.invocations[i];
    text += std::string(i == 0 ? "" : ",") + "\n    {\"pid\": " + std::to_string(invocation.pid) +
            ", \"timestamp\": " + jsonString(invocation.timestamp) +
            ", \"context\": " + invocation.context_json +
            ", \"runs\": " + std::to_string(invocation.counted.size()) + ", \"phases\": [";
    const auto samples = [&](int k) {
      std::string list = "\"samples_ms\": [";
      for (std::size_t r = 0; r < invocation.counted.size(); ++r) {
        list += (r == 0 ? "" : ", ") + jsonNumber(invocation.counted[r].figureMs(k), 6);
      }
      return list + "]";
    };
    for (int k = 0; k < kPhaseCount; ++k) {
      text += std::string(k == 0 ? "" : ", ") + "{\"phase\": " + std::to_string(k + 1) + ", " +
              samples(k) + "}";
    }
    text += "], \"total\": {" + samples(kPhaseCount) + "}}";
  }
  return text + "\n  ]";
}

}  // namespace

void writeMeasurementJson(const Measurement& measurement, std::FILE* out) {
  const MachineContext& context = measurement.context;
  // A measurement in one process keeps the first version, which every reader takes.
  const int schema_version =
      measurement.invocations.empty() ? kSingleInvocationSchemaVersion : kInvocationsSchemaVersion;
  std::string json = "{\n  \"schema_version\": " + std::to_string(schema_version) +
                     ",\n  \"version\": " + jsonString(context.version) +
                     ",\n  \"timestamp\": " + jsonString(measurement.timestamp) +
                     ",\n  \"host\": " + jsonString(context.host) + ",\n  \"description\": " +
                     (measurement.description ? jsonString(*measurement.description) : "null") +
                     ",\n  \"runs\": " + std::to_string(measurement.counted.size()) +
                     ",\n  \"warmup_runs\": " + std::to_string(measurement.warmups.size()) +
                     ",\n  \"warmup_total_ms\": [";
  for (std::size_t i = 0; i < measurement.warmups.size(); ++i) {
    json += (i == 0 ? "" : ", ") + jsonNumber(measurement.warmups[i].totalMs(), 6);
  }
  // The first warm-up run whole, as before there could be several.
  json += "],\n  \"warmup\": " + (measurement.warmups.empty()
                                      ? std::string("null")
                                      : jsonRunPhases(measurement.warmups.front()));
  // Each copy's phases count from the moment all were let go, so that waiting for a processor
  // counts; an export without the key timed each copy from its own start.
  if (measurement.copies) {
    json += ",\n  \"jobs\": " + std::to_string(measurement.copies->copies) +
            ",\n  \"jobs_timed_from\": \"release\"";
  }
  json += ",\n  \"context\": {\"processor\": " + jsonString(context.processor) +
          ", \"processors\": " + std::to_string(context.processors) + ", \"allowed_processors\": " +
          (context.allowed_processors > 0 ? std::to_string(context.allowed_processors) : "null") +
          ", \"frequency_mhz\": " +
          (context.frequency_mhz > 0 ? jsonNumber(context.frequency_mhz, 0) : "null") +
          ", \"governor\": " + (context.governor.empty() ? "null" : jsonString(context.governor)) +
          ", \"kernel\": " + jsonString(context.kernel) + ", \"load_average\": " +
          (context.load_average >= 0 ? jsonNumber(context.load_average, 2) : "null") +
          ", \"build_type\": " + jsonString(context.build_type) +
          ", \"optimised\": " + (context.optimised ? "true" : "false") +
          ", \"duration_s\": " + jsonNumber(measurement.duration_s, 3) +
          jsonCopiesContext(measurement) + "}";
  json += ",\n  \"phases\": [";
  for (int k = 0; k < kPhaseCount; ++k) {
    json += std::string(k == 0 ? "" : ",") + "\n    {\"phase\": " + std::to_string(k + 1) +
            ", \"name\": " + jsonString(nameOfFigure(k)) + ", " + jsonSummary(measurement, k) + "}";
  }
  json += "\n  ],\n  \"total\": {\"name\": " + jsonString(nameOfFigure(kPhaseCount)) + ", " +
          jsonSummary(measurement, kPhaseCount) + "}";
  if (!measurement.invocations.empty()) json += jsonInvocations(measurement);
  const PhaseTimes& classic = measurement.medianRun().classic;
  json += ",\n  \"classic\": {";
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    json += "\"phase" + std::to_string(phase) + "\": " + jsonFromNumberForm(classic.phase(phase)) +
            ", ";
  }
  json += "\"total\": " + jsonFromNumberForm(classic.total()) + "},\n  \"warnings\": [";
  for (std::size_t i = 0; i < measurement.warnings.size(); ++i) {
    json += std::string(i == 0 ? "" : ", ") +
            "{\"code\": " + jsonString(measurement.warnings[i].code) +
            ", \"message\": " + jsonString(measurement.warnings[i].message) + "}";
  }
  json +=
      std::string("],\n  \"cut_short\": ") + (measurement.cut_short ? "true" : "false") + "\n}\n";
  std::fputs(json.c_str(), out);
}

}  // namespace nopeustesti
