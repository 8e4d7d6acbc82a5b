#include "report/export_checks.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "report/statistics.h"
#include "report/whole_text.h"
#include "text/messages.h"

#include "report/export_keys.h"

namespace nopeustesti::export_checks {

[[noreturn]] void lacks(const std::string& key) {
  throw NotAnExport(formattedWhole(tr("it lacks the key %s"), key));
}

// What a value is, for a message that names it without showing it: a file's value may be of
// any size.
std::string kindOf(JsonKind kind) {
  switch (kind) {
    case JsonKind::Null:
      return tr("null");
    case JsonKind::Boolean:
      return tr("true or false");
    case JsonKind::Number:
      return tr("a number");
    case JsonKind::String:
      return tr("a string");
    case JsonKind::List:
      return tr("a list");
    case JsonKind::Object:
      return tr("an object");
    case JsonKind::Absent:
      break;
  }
  return tr("a value of another kind");
}

// A number as its text, which is short whatever the file (a double in its shortest form that
// reads back the same, as JSON writes it); any other value by its kind.
std::string shownValue(const ExportScalar& value) {
  if (value.kind != JsonKind::Number) return kindOf(value.kind);
  switch (value.number.form) {
    case JsonNumber::Form::Signed:
      return std::to_string(value.number.whole);
    case JsonNumber::Form::Unsigned:
      return std::to_string(value.number.unsigned_whole);
    case JsonNumber::Form::Float:
      break;
  }
  return nlohmann::json(value.number.value).dump();
}

// A whole number that a long long holds, or nothing for any other value.
std::optional<long long> wholeOf(const ExportScalar& value) {
  if (value.kind != JsonKind::Number) return std::nullopt;
  if (value.number.form == JsonNumber::Form::Signed) return value.number.whole;
  if (value.number.form == JsonNumber::Form::Unsigned &&
      value.number.unsigned_whole <= static_cast<std::uint64_t>(INT64_MAX)) {
    return value.number.whole;
  }
  return std::nullopt;
}

const ExportScalar& present(const ExportScalar& value, const std::string& path) {
  if (value.kind == JsonKind::Absent) lacks(path);
  return value;
}

std::string stringOf(ExportScalar& value, const std::string& path) {
  if (present(value, path).kind != JsonKind::String) {
    throw NotAnExport(formattedWhole(tr("%s is %s, not a string"), path, kindOf(value.kind)));
  }
  return std::move(value.text);
}

std::optional<std::string> optionalStringOf(ExportScalar& value) {
  if (value.kind != JsonKind::String) return std::nullopt;
  return std::move(value.text);
}

void checkObject(JsonKind kind, const std::string& path) {
  if (kind == JsonKind::Absent) lacks(path);
  if (kind != JsonKind::Object) {
    throw NotAnExport(formattedWhole(tr("%s is %s, not an object"), path, kindOf(kind)));
  }
}

// A list of times, each a positive number of milliseconds that a run can take.
std::vector<double> timesOf(ExportSamples& samples, const std::string& key) {
  if (samples.kind == JsonKind::Absent) lacks(key);
  if (samples.kind != JsonKind::List) {
    throw NotAnExport(
        formattedWhole(tr("%s is %s, not a list of numbers"), key, kindOf(samples.kind)));
  }
  if (samples.first_impossible) {
    const std::string place = key + "[" + std::to_string(*samples.first_impossible) + "]";
    const ExportScalar& sample = samples.impossible;
    // A time of 0 or less, or none at all, would make every ratio to it meaningless.
    if (sample.kind != JsonKind::Number || !(sample.number.value > 0) ||
        !std::isfinite(sample.number.value)) {
      throw NotAnExport(formattedWhole(tr("%s is %s, not a positive number of milliseconds"), place,
                                       shownValue(sample)));
    }
    // No run of the program takes less than a nanosecond or more than a day: such a time is
    // no measurement, and would print ratios of inf or columns of hundreds of digits.
    throw NotAnExport(formattedWhole(tr("%s is %s, not a time from a nanosecond (0.000001 ms) to "
                                        "a day (86400000 ms)"),
                                     place, shownValue(sample)));
  }
  return std::move(samples.values);
}

namespace {

// A figure's samples: a list of at least one time.
std::vector<double> samplesOf(ExportSamples& samples, const std::string& path) {
  const std::string key = export_keys::keyIn(path, export_keys::kSamplesMs);
  std::vector<double> values = timesOf(samples, key);
  if (values.empty()) throw NotAnExport(formattedWhole(tr("%s is empty"), key));
  return values;
}

// Every run has its four phases and its whole run, and the count that runs gives, where the
// holder gives it.
void checkCounts(const ExportScalar& runs, const std::string& prefix,
                 const FigureSamples& samples_ms, const FigureKeys& keys) {
  const std::size_t count = samples_ms[kPhaseCount].size();
  for (std::size_t k = 0; k < kPhaseCount; ++k) {
    if (samples_ms[k].size() != count) {
      throw NotAnExport(
          formattedWhole(tr("%s holds %zu samples and %s %zu: a run gives one of each"), keys[k],
                         samples_ms[k].size(), keys[kPhaseCount], count));
    }
  }
  if (runs.kind == JsonKind::Absent) return;
  const std::optional<long long> given = wholeOf(runs);
  if (!given || *given < 0 || static_cast<unsigned long long>(*given) != count) {
    throw NotAnExport(formattedWhole(tr("%s is %s, and its samples are of %zu runs"),
                                     prefix + std::string(export_keys::kRuns), shownValue(runs),
                                     count));
  }
}

}  // namespace

// The four phases, found by their numbers rather than by their places in the list, and the
// whole run, of the export itself (prefix "") or of one of its invocations.
void readFigures(ExportFigures& figures, const ExportScalar& runs, const std::string& prefix,
                 FigureSamples& samples_ms, FigureKeys& keys) {
  const std::string phases_path = prefix + std::string(export_keys::kPhases);
  if (figures.phases_kind == JsonKind::Absent) lacks(phases_path);
  if (figures.phases_kind != JsonKind::List) {
    throw NotAnExport(
        formattedWhole(tr("%s is %s, not a list"), phases_path, kindOf(figures.phases_kind)));
  }
  std::array<bool, kPhaseCount> seen{};
  for (std::size_t i = 0; i < figures.phases.size(); ++i) {
    const std::string path = phases_path + "[" + std::to_string(i) + "]";
    ExportFigure& phase = figures.phases[i];
    if (phase.kind != JsonKind::Object) {
      throw NotAnExport(formattedWhole(tr("%s is %s, not an object"), path, kindOf(phase.kind)));
    }
    const std::optional<long long> number =
        wholeOf(present(phase.phase, export_keys::keyIn(path, export_keys::kPhase)));
    if (!number || *number < 1 || *number > kPhaseCount ||
        seen[static_cast<std::size_t>(*number - 1)]) {
      throw NotAnExport(tr("its phases are not phases 1 to 4, each once"));
    }
    const auto k = static_cast<std::size_t>(*number - 1);
    seen[k] = true;
    samples_ms[k] = samplesOf(phase.samples_ms, path);
    keys[k] = export_keys::keyIn(path, export_keys::kSamplesMs);
  }
  for (int k = 0; k < kPhaseCount; ++k) {
    if (!seen[static_cast<std::size_t>(k)]) {
      throw NotAnExport(formatted(tr("it lacks phase %d"), k + 1));
    }
  }
  const std::string total_path = prefix + std::string(export_keys::kTotal);
  checkObject(figures.total.kind, total_path);
  samples_ms[kPhaseCount] = samplesOf(figures.total.samples_ms, total_path);
  keys[kPhaseCount] = export_keys::keyIn(total_path, export_keys::kSamplesMs);
  checkCounts(runs, prefix, samples_ms, keys);
}

std::array<double, kFigureCount> mediansOf(const FigureSamples& samples_ms) {
  std::array<double, kFigureCount> medians{};
  // One room for the selections of all five, rather than a copy each.
  std::vector<double> scratch;
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    scratch.assign(samples_ms[k].begin(), samples_ms[k].end());
    medians[k] = medianInPlace(scratch);
  }
  return medians;
}

namespace {

// The samples at the top of a schema 2 export are its invocations', one after another.
[[noreturn]] void notTheInvocations(const std::string& key) {
  throw NotAnExport(
      formattedWhole(tr("%s is not the samples of its invocations one after another"), key));
}

}  // namespace

// The invocations of a schema 2 export, each checked as the export's own figures are; only
// their medians are kept.
void readInvocations(ExportDocument& document, const FigureKeys& top_keys,
                     MeasurementExport& exported) {
  const std::string invocations(export_keys::kInvocations);
  if (document.invocations_kind == JsonKind::Absent) lacks(invocations);
  if (document.invocations_kind != JsonKind::List) {
    throw NotAnExport(
        formattedWhole(tr("%s is %s, not a list"), invocations, kindOf(document.invocations_kind)));
  }
  if (document.invocations.empty()) {
    throw NotAnExport(formattedWhole(tr("%s is empty"), invocations));
  }
  exported.invocation_medians_ms.reserve(document.invocations.size());
  FigureSamples samples_ms;
  FigureKeys keys;
  // How far each figure's samples at the top are matched by the invocations' so far.
  std::array<std::size_t, kFigureCount> matched{};
  for (std::size_t i = 0; i < document.invocations.size(); ++i) {
    const std::string path = invocations + "[" + std::to_string(i) + "]";
    ExportInvocation& invocation = document.invocations[i];
    if (invocation.kind != JsonKind::Object) {
      throw NotAnExport(
          formattedWhole(tr("%s is %s, not an object"), path, kindOf(invocation.kind)));
    }
    readFigures(invocation.figures, invocation.runs, path + ".", samples_ms, keys);
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      const std::vector<double>& top = exported.samples_ms[k];
      const std::vector<double>& own = samples_ms[k];
      if (top.size() - matched[k] < own.size() ||
          !std::equal(own.begin(), own.end(), top.begin() + static_cast<long>(matched[k]))) {
        notTheInvocations(top_keys[k]);
      }
      matched[k] += own.size();
    }
    exported.invocation_medians_ms.push_back(mediansOf(samples_ms));
    exported.invocation_timestamps.push_back(optionalStringOf(invocation.timestamp));
  }
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    if (matched[k] != exported.samples_ms[k].size()) notTheInvocations(top_keys[k]);
  }
}

}  // namespace nopeustesti::export_checks
