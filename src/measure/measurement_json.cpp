/*
 * Turns a measurement into one JSON object and writes it to the stream in a single call. Small
 * helpers build finished JSON texts, a value, a member, an object or a list, and larger ones nest
 * these into the context, the figures, the warm-up and the invocations. The top function gathers
 * the members in the order they appear in the export and joins them last. Nothing is shared but
 * the measurement, which is only read. Texts are quoted where they are turned into values, so the
 * joining helpers take what they get as it stands.
 */
#include <string>
#include <string_view>
#include <vector>

#include "measure/measurement_reports.h"
#include "report/export_keys.h"
#include "report/json_text.h"

// The export: one JSON object, its top keys a line each, a figure or an invocation a line of
// its own, with the keys of report/export_keys.h, which its reader looks for.
namespace nopeustesti {

namespace {

namespace keys = export_keys;

// "key": value
std::string member(std::string_view key, const std::string& value) {
  // Neither key nor value is escaped here: the value must already be JSON, such as the result of
  // jsonString, a number's text or null. A raw text passed in would break the export.
  std::string text = "\"";
  text.append(key);
  text += "\": ";
  return text + value;
}

// The members parted by separator, between opening and closing. Built by appending, as
// GCC 12 warns falsely of overlapping copies in a literal added to a string in release builds.
std::string joined(const std::vector<std::string>& members, std::string_view separator,
                   std::string_view opening = "", std::string_view closing = "") {
  // The separator goes before each member but the first, so there is no trailing comma, which JSON
  // forbids. No members give just opening and closing, such as [] for an empty list.
  std::string text(opening);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) text.append(separator);
    text += members[i];
  }
  text.append(closing);
  return text;
}

// Takes finished members, not bare values: "a": 1 and "b": 2 become {"a": 1, "b": 2}.
std::string object(const std::vector<std::string>& members) {
  return joined(members, ", ", "{", "}");
}

// Takes bare values, where object takes members: 1.5 and 2 become [1.5, 2].
std::string list(const std::vector<std::string>& items) {
  return joined(items, ", ", "[", "]");
}

// An absent value becomes null, so that a reader can tell it from a measured zero.
std::string jsonOrNull(const std::optional<double>& value, int decimals) {
  return value ? jsonNumber(*value, decimals) : "null";
}

// For counts where zero or less means not known: 8 gives 8, while 0 gives null.
std::string knownOrNull(int value) {
  return value > 0 ? std::to_string(value) : "null";
}

// The bare JSON words, without quotes; as strings they would have another type for the reader.
std::string boolean(bool value) {
  return value ? "true" : "false";
}

// Figure k of each of the runs, in milliseconds.
std::string samplesOf(const std::vector<MeasuredRun>& runs, int k) {
  // The samples keep the order of the runs, so the same position in two figures' lists belongs to
  // the same run.
  std::vector<std::string> samples;
  samples.reserve(runs.size());
  for (const MeasuredRun& run : runs) samples.push_back(jsonNumber(run.figureMs(k), 6));
  return list(samples);
}

// Figure k's members after its number and name: its summary, its samples, its copies'.
std::vector<std::string> figureMembers(const Measurement& measurement, int k) {
  // k counts from 0: below kPhaseCount it is phase k + 1, and kPhaseCount itself is the whole run.
  // The summaries and the copies' arrays are all indexed this way.
  const Summary& summary = measurement.summaries[k];
  std::vector<std::string> members{member(keys::kMedianMs, jsonNumber(summary.median, 6)),
                                   member(keys::kMinMs, jsonNumber(summary.minimum, 6)),
                                   member(keys::kMaxMs, jsonNumber(summary.maximum, 6)),
                                   member(keys::kMeanMs, jsonNumber(summary.mean, 6)),
                                   member(keys::kStddevMs, jsonNumber(summary.stddev, 6)),
                                   member(keys::kCiLowMs, jsonOrNull(summary.ci_low, 6)),
                                   member(keys::kCiHighMs, jsonOrNull(summary.ci_high, 6)),
                                   member(keys::kSpreadPct, jsonNumber(summary.spread_percent, 3)),
                                   member(keys::kSamplesMs, samplesOf(measurement.counted, k))};
  // These keys are left out, not null, when no copies were run. Scaling and efficiency are written
  // as plain ratios: an efficiency of 0.93 stays 0.9300 here, where the tables for people show
  // 93.0 %.
  if (const auto& copies = measurement.copies) {
    members.push_back(member(keys::kJobsMedianMs, jsonNumber(copies->median_ms[k], 6)));
    members.push_back(member(keys::kJobsSlowestMs, jsonNumber(copies->slowest_ms[k], 6)));
    members.push_back(member(keys::kJobsLastEndMs, jsonNumber(copies->last_end_ms[k], 6)));
    members.push_back(member(keys::kScaling, jsonNumber(copies->scaling[k], 4)));
    members.push_back(member(keys::kEfficiency, jsonNumber(copies->efficiency[k], 4)));
  }
  return members;
}

// Gives two members in one text, phases and total, without braces around them. The break between
// them is the same as the top level's separator, so the caller can add the text as if it were one
// member.
std::string phasesAndTotal(const Measurement& measurement) {
  std::vector<std::string> phases;
  for (int k = 0; k < kPhaseCount; ++k) {
    std::vector<std::string> members{member(keys::kPhase, std::to_string(k + 1)),
                                     member(keys::kName, jsonString(nameOfFigure(k)))};
    const std::vector<std::string> figure = figureMembers(measurement, k);
    members.insert(members.end(), figure.begin(), figure.end());
    phases.push_back(object(members));
  }
  // The whole run has a name but no phase number, so it stands beside the phases and not in their
  // list.
  std::vector<std::string> total{member(keys::kName, jsonString(nameOfFigure(kPhaseCount)))};
  const std::vector<std::string> figure = figureMembers(measurement, kPhaseCount);
  total.insert(total.end(), figure.begin(), figure.end());
  return member(keys::kPhases, joined(phases, ",\n    ", "[\n    ", "\n  ]")) + ",\n  " +
         member(keys::kTotal, object(total));
}

// With copies: how the processors stand, and where the copies ran.
void addCopiesContext(const Measurement& measurement, std::vector<std::string>& members) {
  // Reads measurement.copies without a check, so it may be called only when copies were run;
  // contextOf tests that first.
  const ProcessorTopology& topology = measurement.context.topology;
  members.push_back(member(
      keys::kTopology,
      object({member(keys::kLogical, knownOrNull(topology.logical)),
              member(keys::kCores, knownOrNull(topology.cores)),
              member(keys::kSockets, knownOrNull(topology.sockets)),
              member(keys::kThreadsPerCore, knownOrNull(topology.threads_per_core)),
              member(keys::kAllowed, knownOrNull(measurement.context.allowed_processors))})));
  const CopiesMeasurement& copies = *measurement.copies;
  // Both keys are written either way, and one of them is null: with no processors listed the
  // reason stands in not_pinned, otherwise the processor numbers stand in pinned_to.
  if (copies.processors.empty()) {
    members.push_back(member(keys::kPinnedTo, "null"));
    members.push_back(member(keys::kNotPinned, jsonString(copies.not_pinned)));
    return;
  }
  std::vector<std::string> processors;
  for (const int processor : copies.processors) processors.push_back(std::to_string(processor));
  members.push_back(member(keys::kPinnedTo, list(processors)));
  members.push_back(member(keys::kNotPinned, "null"));
}

std::string contextOf(const Measurement& measurement) {
  const MachineContext& context = measurement.context;
  // What could not be read becomes null, and each value has its own mark for that: a clock of 0 or
  // less, an empty governor, a negative load average. A load of 0 is a real reading and is written
  // as 0, hence the different comparison.
  std::vector<std::string> members{
      member(keys::kProcessor, jsonString(context.processor)),
      member(keys::kProcessors, std::to_string(context.processors)),
      member(keys::kAllowedProcessors, knownOrNull(context.allowed_processors)),
      member(keys::kFrequencyMhz,
             context.frequency_mhz > 0 ? jsonNumber(context.frequency_mhz, 0) : "null"),
      member(keys::kGovernor, context.governor.empty() ? "null" : jsonString(context.governor)),
      member(keys::kKernel, jsonString(context.kernel)),
      member(keys::kLoadAverage,
             context.load_average >= 0 ? jsonNumber(context.load_average, 2) : "null"),
      member(keys::kBuildType, jsonString(context.build_type)),
      member(keys::kOptimised, boolean(context.optimised)),
      member(keys::kDurationS, jsonNumber(measurement.duration_s, 3))};
  if (measurement.copies) addCopiesContext(measurement, members);
  return object(members);
}

// phaseMs counts phases from 1, unlike figureMs, which takes a figure's index from 0; the loop's
// bounds follow from that.
std::string runWhole(const MeasuredRun& run) {
  std::vector<std::string> phases;
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    phases.push_back(jsonNumber(run.phaseMs(phase), 6));
  }
  return object({member(keys::kTotalMs, jsonNumber(run.totalMs(), 6)),
                 member(keys::kPhasesMs, list(phases))});
}

// The warm-up runs' whole times, and the first one whole, as before there could be several.
std::vector<std::string> warmupMembers(const Measurement& measurement) {
  // Without warm-up runs the three members are 0, an empty list and null; the test for empty also
  // keeps front() from being called on an empty vector.
  std::vector<std::string> totals;
  for (const MeasuredRun& run : measurement.warmups) totals.push_back(jsonNumber(run.totalMs(), 6));
  return {
      member(keys::kWarmupRuns, std::to_string(measurement.warmups.size())),
      member(keys::kWarmupTotalMs, list(totals)),
      member(keys::kWarmup, measurement.warmups.empty() ? std::string("null")
                                                        : runWhole(measurement.warmups.front()))};
}

// Each process of --invocations: its own context, runs and samples.
std::string invocationsOf(const Measurement& measurement) {
  // An invocation's context_json goes in as it stands and so must be a whole JSON value already.
  // Phases carry just their number and samples here, and no summary.
  std::vector<std::string> invocations;
  for (const InvocationMeasurement& invocation : measurement.invocations) {
    std::vector<std::string> phases;
    for (int k = 0; k < kPhaseCount; ++k) {
      phases.push_back(object({member(keys::kPhase, std::to_string(k + 1)),
                               member(keys::kSamplesMs, samplesOf(invocation.counted, k))}));
    }
    invocations.push_back(object(
        {member(keys::kPid, std::to_string(invocation.pid)),
         member(keys::kTimestamp, jsonString(invocation.timestamp)),
         member(keys::kContext, invocation.context_json),
         member(keys::kRuns, std::to_string(invocation.counted.size())),
         member(keys::kPhases, list(phases)),
         member(keys::kTotal,
                object({member(keys::kSamplesMs, samplesOf(invocation.counted, kPhaseCount))}))}));
  }
  return member(keys::kInvocations, joined(invocations, ",\n    ", "[\n    ", "\n  ]"));
}

std::string classicOf(const Measurement& measurement) {
  // These times all come from one run, the median one, so a phase's time here need not equal that
  // phase's median over the runs. The keys in kClassicTimes must keep the order of
  // classic.seconds, as both are read with the same index.
  const PhaseTimes& classic = measurement.medianRun().classic;
  std::vector<std::string> members;
  for (int k = 0; k < kFigureCount; ++k) {
    members.push_back(member(keys::kClassicTimes[static_cast<std::size_t>(k)],
                             jsonFromNumberForm(classic.seconds[k])));
  }
  return object(members);
}

// Without warnings the result is an empty list, so the key always has a list as its value.
std::string warningsOf(const Measurement& measurement) {
  std::vector<std::string> warnings;
  for (const MeasurementWarning& warning : measurement.warnings) {
    warnings.push_back(object({member(keys::kCode, jsonString(warning.code)),
                               member(keys::kMessage, jsonString(warning.message))}));
  }
  return list(warnings);
}

}  // namespace

void writeMeasurementJson(const Measurement& measurement, std::FILE* out) {
  const MachineContext& context = measurement.context;
  // A measurement in one process keeps the first version, which every reader takes.
  const int schema_version =
      measurement.invocations.empty() ? kSingleInvocationSchemaVersion : kInvocationsSchemaVersion;
  std::vector<std::string> members{
      member(keys::kSchemaVersion, std::to_string(schema_version)),
      member(keys::kVersion, jsonString(context.version)),
      member(keys::kTimestamp, jsonString(measurement.timestamp)),
      member(keys::kHost, jsonString(context.host)),
      member(keys::kDescription,
             measurement.description ? jsonString(*measurement.description) : "null"),
      member(keys::kRuns, std::to_string(measurement.counted.size()))};
  // The warm-up's members are put in one by one, so that they become top keys of the export and
  // not an object within it.
  const std::vector<std::string> warmup = warmupMembers(measurement);
  members.insert(members.end(), warmup.begin(), warmup.end());
  // Each copy's phases count from the moment all were let go, so that waiting for a processor
  // counts; an export without the key timed each copy from its own start.
  if (measurement.copies) {
    members.push_back(member(keys::kJobs, std::to_string(measurement.copies->copies)));
    members.push_back(member(keys::kJobsTimedFrom, jsonString(keys::kFromRelease)));
  }
  members.push_back(member(keys::kContext, contextOf(measurement)));
  // One entry that holds two top keys, phases and total.
  members.push_back(phasesAndTotal(measurement));
  // Present under the same condition that picks the later schema version above; the two tests must
  // stay alike, or the version would not match the keys.
  if (!measurement.invocations.empty()) members.push_back(invocationsOf(measurement));
  members.push_back(member(keys::kClassic, classicOf(measurement)));
  members.push_back(member(keys::kWarnings, warningsOf(measurement)));
  members.push_back(member(keys::kCutShort, boolean(measurement.cut_short)));
  // The separator's two blanks indent each top key, and the closing text ends the output with a
  // line end.
  const std::string json = joined(members, ",\n  ", "{\n  ", "\n}\n");
  std::fputs(json.c_str(), out);
}

}  // namespace nopeustesti
