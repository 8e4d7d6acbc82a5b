#pragma once

#include <array>
#include <string>
#include <string_view>

#include "run_data/run_stamps.h"

namespace nopeustesti::export_keys {

// The keys of an export of the measuring mode, in one place: its writer
// (measure/measurement_json.cpp) writes them and its reader (export_document.cpp, with the
// checks that name them in messages) looks for them. data/schema/export-*.schema.json describe
// them for other programs; a key a reader of exports reads is changed only with a new schema
// version (export_schema.h).

// At the top of the export.
inline constexpr std::string_view kSchemaVersion = "schema_version";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kTimestamp = "timestamp";
inline constexpr std::string_view kHost = "host";
inline constexpr std::string_view kDescription = "description";
inline constexpr std::string_view kRuns = "runs";
inline constexpr std::string_view kWarmupRuns = "warmup_runs";
inline constexpr std::string_view kWarmupTotalMs = "warmup_total_ms";
inline constexpr std::string_view kWarmup = "warmup";  // the first warm-up run whole
inline constexpr std::string_view kJobs = "jobs";
inline constexpr std::string_view kJobsTimedFrom = "jobs_timed_from";
inline constexpr std::string_view kFromRelease = "release";  // its value: from the copies' release
inline constexpr std::string_view kContext = "context";
inline constexpr std::string_view kPhases = "phases";
inline constexpr std::string_view kTotal = "total";  // the whole run's figure, and a classic time
inline constexpr std::string_view kInvocations = "invocations";
inline constexpr std::string_view kClassic = "classic";
inline constexpr std::string_view kWarnings = "warnings";
inline constexpr std::string_view kCutShort = "cut_short";

// A run whole, as the first warm-up run is given.
inline constexpr std::string_view kTotalMs = "total_ms";
inline constexpr std::string_view kPhasesMs = "phases_ms";

// The context: the machine and the build.
inline constexpr std::string_view kProcessor = "processor";
inline constexpr std::string_view kProcessors = "processors";
inline constexpr std::string_view kAllowedProcessors = "allowed_processors";
inline constexpr std::string_view kFrequencyMhz = "frequency_mhz";
inline constexpr std::string_view kGovernor = "governor";
inline constexpr std::string_view kKernel = "kernel";
inline constexpr std::string_view kLoadAverage = "load_average";
inline constexpr std::string_view kBuildType = "build_type";
inline constexpr std::string_view kOptimised = "optimised";
inline constexpr std::string_view kDurationS = "duration_s";
// With copies (--jobs): how the processors stand and where the copies ran.
inline constexpr std::string_view kTopology = "topology";
inline constexpr std::string_view kLogical = "logical";
inline constexpr std::string_view kCores = "cores";
inline constexpr std::string_view kSockets = "sockets";
inline constexpr std::string_view kThreadsPerCore = "threads_per_core";
inline constexpr std::string_view kAllowed = "allowed";
inline constexpr std::string_view kPinnedTo = "pinned_to";
inline constexpr std::string_view kNotPinned = "not_pinned";

// A figure: a phase in phases (with its number) or the whole run in total.
inline constexpr std::string_view kPhase = "phase";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kMedianMs = "median_ms";
inline constexpr std::string_view kMinMs = "min_ms";
inline constexpr std::string_view kMaxMs = "max_ms";
inline constexpr std::string_view kMeanMs = "mean_ms";
inline constexpr std::string_view kStddevMs = "stddev_ms";
inline constexpr std::string_view kCiLowMs = "ci_low_ms";
inline constexpr std::string_view kCiHighMs = "ci_high_ms";
inline constexpr std::string_view kSpreadPct = "spread_pct";
inline constexpr std::string_view kSamplesMs = "samples_ms";
// A figure's copies (--jobs).
inline constexpr std::string_view kJobsMedianMs = "jobs_median_ms";
inline constexpr std::string_view kJobsSlowestMs = "jobs_slowest_ms";
inline constexpr std::string_view kJobsLastEndMs = "jobs_last_end_ms";
inline constexpr std::string_view kScaling = "scaling";
inline constexpr std::string_view kEfficiency = "efficiency";

// An invocation of --invocations, beside timestamp, context, runs, phases and total.
inline constexpr std::string_view kPid = "pid";

// The classic times: phase1 to phase4, then total.
inline constexpr std::array<std::string_view, kFigureCount> kClassicTimes{
    "phase1", "phase2", "phase3", "phase4", kTotal};

// A warning.
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kMessage = "message";

// A key inside another, as the reader's messages name it: "context.kernel".
inline std::string keyIn(std::string_view outer, std::string_view key) {
  std::string path(outer);
  path += '.';
  path.append(key);
  return path;
}

}  // namespace nopeustesti::export_keys
