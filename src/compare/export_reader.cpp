#include "compare/export_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "compare/bounded_json.h"
#include "console/messages.h"
#include "console/system_errors.h"
#include "console/terminal_text.h"
#include "console/unique_fd.h"
#include "report/statistics.h"

namespace nopeustesti {

namespace {

using nlohmann::json;

// Why the file is not an export: the reason, to be told with the file's name.
class NotAnExport {
 public:
  explicit NotAnExport(std::string reason) : reason(std::move(reason)) {}
  std::string reason;
};

[[noreturn]] void lacks(const std::string& key) {
  throw NotAnExport(formatted(tr("it lacks the key %s"), key.c_str()));
}

// What a value is, for a message that names it without showing it: a file's value may be of
// any size.
const char* kindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return tr("null");
    case json::value_t::boolean:
      return tr("true or false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return tr("a number");
    case json::value_t::string:
      return tr("a string");
    case json::value_t::array:
      return tr("a list");
    case json::value_t::object:
      return tr("an object");
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  return tr("a value of another kind");
}

// A number as its text, which is short whatever the file; any other value by its kind.
std::string shownValue(const json& value) {
  return value.is_number() ? value.dump() : kindOf(value);
}

const json& member(const json& object, const std::string& name, const std::string& path) {
  const auto found = object.find(name);
  if (found == object.end()) lacks(path);
  return *found;
}

std::string stringAt(const json& object, const std::string& name, const std::string& path) {
  const json& value = member(object, name, path);
  if (!value.is_string()) {
    throw NotAnExport(formatted(tr("%s is %s, not a string"), path.c_str(), kindOf(value)));
  }
  return value.get<std::string>();
}

std::optional<std::string> optionalStringAt(const json& object, const std::string& name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

const json& objectAt(const json& object, const std::string& name, const std::string& path) {
  const json& value = member(object, name, path);
  if (!value.is_object()) {
    throw NotAnExport(formatted(tr("%s is %s, not an object"), path.c_str(), kindOf(value)));
  }
  return value;
}

// A figure's samples: a list of at least one time, each a positive number of milliseconds.
std::vector<double> samplesOf(const json& figure, const std::string& path) {
  const std::string key = path + ".samples_ms";
  const json& samples = member(figure, "samples_ms", key);
  if (!samples.is_array()) {
    throw NotAnExport(
        formatted(tr("%s is %s, not a list of numbers"), key.c_str(), kindOf(samples)));
  }
  if (samples.empty()) throw NotAnExport(formatted(tr("%s is empty"), key.c_str()));
  std::vector<double> times_ms;
  times_ms.reserve(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const json& sample = samples[i];
    // A time of 0 or less, or none at all, would make every ratio to it meaningless.
    if (!sample.is_number() || !(sample.get<double>() > 0) ||
        !std::isfinite(sample.get<double>())) {
      throw NotAnExport(formatted(tr("%s is %s, not a positive number of milliseconds"),
                                  (key + "[" + std::to_string(i) + "]").c_str(),
                                  shownValue(sample).c_str()));
    }
    // No run of the program takes less than a nanosecond or more than a day: such a time is
    // no measurement, and would print ratios of inf or columns of hundreds of digits.
    if (sample.get<double>() < kShortestSampleMs || sample.get<double>() > kLongestSampleMs) {
      throw NotAnExport(formatted(tr("%s is %s, not a time from a nanosecond (0.000001 ms) to "
                                     "a day (86400000 ms)"),
                                  (key + "[" + std::to_string(i) + "]").c_str(),
                                  shownValue(sample).c_str()));
    }
    times_ms.push_back(sample.get<double>());
  }
  return times_ms;
}

int checkSchemaVersion(const json& root) {
  const auto found = root.find("schema_version");
  if (found == root.end()) throw NotAnExport(tr("it has no schema_version"));
  if (!found->is_number()) {
    throw NotAnExport(formatted(tr("its schema_version is %s, not a number"), kindOf(*found)));
  }
  if (!found->is_number_integer() || found->get<long long>() < kOldestReadSchemaVersion ||
      found->get<long long>() > kNewestReadSchemaVersion) {
    throw NotAnExport(formatted(tr("its schema_version is %s, and this program reads %d to %d"),
                                found->dump().c_str(), kOldestReadSchemaVersion,
                                kNewestReadSchemaVersion));
  }
  return found->get<int>();
}

using FigureSamples = std::array<std::vector<double>, kFigureCount>;
// Where each figure's samples are in the file, for a message that names them.
using FigureKeys = std::array<std::string, kFigureCount>;

// Every run has its four phases and its whole run, and the count that runs gives, where the
// holder gives it.
void checkCounts(const json& holder, const std::string& prefix, const FigureSamples& samples_ms,
                 const FigureKeys& keys) {
  const std::size_t count = samples_ms[kPhaseCount].size();
  for (std::size_t k = 0; k < kPhaseCount; ++k) {
    if (samples_ms[k].size() != count) {
      throw NotAnExport(formatted(tr("%s holds %zu samples and %s %zu: a run gives one of each"),
                                  keys[k].c_str(), samples_ms[k].size(), keys[kPhaseCount].c_str(),
                                  count));
    }
  }
  const auto runs = holder.find("runs");
  if (runs == holder.end()) return;
  const std::string key = prefix + "runs";
  if (!runs->is_number_integer() || runs->get<long long>() < 0 ||
      static_cast<unsigned long long>(runs->get<long long>()) != count) {
    throw NotAnExport(formatted(tr("%s is %s, and its samples are of %zu runs"), key.c_str(),
                                shownValue(*runs).c_str(), count));
  }
}

// The four phases, found by their numbers rather than by their places in the list, and the
// whole run, of the export itself (prefix "") or of one of its invocations.
void readFigures(const json& holder, const std::string& prefix, FigureSamples& samples_ms,
                 FigureKeys& keys) {
  const std::string phases_path = prefix + "phases";
  const json& phases = member(holder, "phases", phases_path);
  if (!phases.is_array()) {
    throw NotAnExport(formatted(tr("%s is %s, not a list"), phases_path.c_str(), kindOf(phases)));
  }
  std::array<bool, kPhaseCount> seen{};
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const std::string path = phases_path + "[" + std::to_string(i) + "]";
    const json& phase = phases[i];
    if (!phase.is_object()) {
      throw NotAnExport(formatted(tr("%s is %s, not an object"), path.c_str(), kindOf(phase)));
    }
    const json& number = member(phase, "phase", path + ".phase");
    if (!number.is_number_integer() || number.get<long long>() < 1 ||
        number.get<long long>() > kPhaseCount || seen[number.get<std::size_t>() - 1]) {
      throw NotAnExport(tr("its phases are not phases 1 to 4, each once"));
    }
    const std::size_t k = number.get<std::size_t>() - 1;
    seen[k] = true;
    samples_ms[k] = samplesOf(phase, path);
    keys[k] = path + ".samples_ms";
  }
  for (int k = 0; k < kPhaseCount; ++k) {
    if (!seen[static_cast<std::size_t>(k)]) {
      throw NotAnExport(formatted(tr("it lacks phase %d"), k + 1));
    }
  }
  const std::string total_path = prefix + "total";
  samples_ms[kPhaseCount] = samplesOf(objectAt(holder, "total", total_path), total_path);
  keys[kPhaseCount] = total_path + ".samples_ms";
  checkCounts(holder, prefix, samples_ms, keys);
}

// More copies or processors than any machine has, and than an int holds safely.
constexpr int kMostCount = 1000000;

// A count of at least one, as jobs are; processors may be 0 where the system did not say.
int countAt(const json& object, const std::string& name, const std::string& path,
            long long least = 1) {
  const json& value = member(object, name, path);
  if (!value.is_number_integer() || value.get<long long>() < least ||
      value.get<long long>() > kMostCount) {
    throw NotAnExport(formatted(tr("%s is %s, not a whole number from %lld to %d"), path.c_str(),
                                shownValue(value).c_str(), least, kMostCount));
  }
  return value.get<int>();
}

double positiveAt(const json& object, const std::string& name, const std::string& path,
                  const char* not_what) {
  const json& value = member(object, name, path);
  if (!value.is_number() || !(value.get<double>() > 0) || !std::isfinite(value.get<double>())) {
    throw NotAnExport(formatted(not_what, path.c_str(), shownValue(value).c_str()));
  }
  return value.get<double>();
}

// The copies' figures of an export made with --jobs, beside each figure's own: the phases are
// known by now to be phases 1 to 4, each once.
void readCopies(const json& root, MeasurementExport& exported) {
  if (!root.contains("jobs")) return;
  MeasurementExport::Copies copies;
  copies.jobs = countAt(root, "jobs", "jobs");
  const auto readFigure = [&](const json& figure, const std::string& path, std::size_t k) {
    copies.median_ms[k] = positiveAt(figure, "jobs_median_ms", path + ".jobs_median_ms",
                                     tr("%s is %s, not a positive number of milliseconds"));
    copies.scaling[k] =
        positiveAt(figure, "scaling", path + ".scaling", tr("%s is %s, not a positive number"));
  };
  const json& phases = root.at("phases");
  for (std::size_t i = 0; i < phases.size(); ++i) {
    readFigure(phases[i], "phases[" + std::to_string(i) + "]",
               phases[i].at("phase").get<std::size_t>() - 1);
  }
  readFigure(root.at("total"), "total", kPhaseCount);
  copies.timed_from_release = optionalStringAt(root, "jobs_timed_from") == "release";
  exported.copies = copies;
}

// The processor as the context names it: neither is promised, but what is there is checked.
void readProcessor(const json& context, MeasurementExport& exported) {
  if (context.contains("processor")) {
    exported.processor = stringAt(context, "processor", "context.processor");
  }
  if (context.contains("processors")) {
    const int processors = countAt(context, "processors", "context.processors", 0);
    if (processors > 0) exported.processors = processors;
  }
  if (context.contains("allowed_processors")) {
    const int allowed = countAt(context, "allowed_processors", "context.allowed_processors", 0);
    if (allowed > 0) exported.allowed_processors = allowed;
  }
  exported.kernel = optionalStringAt(context, "kernel");
}

// The samples at the top of a schema 2 export are its invocations', one after another.
[[noreturn]] void notTheInvocations(const std::string& key) {
  throw NotAnExport(
      formatted(tr("%s is not the samples of its invocations one after another"), key.c_str()));
}

std::array<double, kFigureCount> mediansOf(const FigureSamples& samples_ms) {
  std::array<double, kFigureCount> medians{};
  for (std::size_t k = 0; k < kFigureCount; ++k) medians[k] = median(samples_ms[k]);
  return medians;
}

// The invocations of a schema 2 export, each checked as the export's own figures are; only
// their medians are kept.
void readInvocations(const json& root, const FigureKeys& top_keys, MeasurementExport& exported) {
  const json& invocations = member(root, "invocations", "invocations");
  if (!invocations.is_array()) {
    throw NotAnExport(formatted(tr("%s is %s, not a list"), "invocations", kindOf(invocations)));
  }
  if (invocations.empty()) throw NotAnExport(formatted(tr("%s is empty"), "invocations"));
  exported.invocation_medians_ms.reserve(invocations.size());
  FigureSamples samples_ms;
  FigureKeys keys;
  // How far each figure's samples at the top are matched by the invocations' so far.
  std::array<std::size_t, kFigureCount> matched{};
  for (std::size_t i = 0; i < invocations.size(); ++i) {
    const std::string path = "invocations[" + std::to_string(i) + "]";
    const json& invocation = invocations[i];
    if (!invocation.is_object()) {
      throw NotAnExport(formatted(tr("%s is %s, not an object"), path.c_str(), kindOf(invocation)));
    }
    readFigures(invocation, path + ".", samples_ms, keys);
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
    exported.invocation_timestamps.push_back(optionalStringAt(invocation, "timestamp"));
  }
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    if (matched[k] != exported.samples_ms[k].size()) notTheInvocations(top_keys[k]);
  }
}

// The file's own warnings, as objects with a code and a message or as plain messages; a
// warning of another kind says nothing, and is shown as "?" like an object without either.
void readOwnWarnings(const json& root, MeasurementExport& exported) {
  const auto warnings = root.find("warnings");
  if (warnings != root.end() && warnings->is_array()) {
    for (const json& warning : *warnings) {
      std::optional<std::string> text;
      if (warning.is_string()) {
        text = warning.get<std::string>();
      } else if (warning.is_object()) {
        text = optionalStringAt(warning, "message");
        if (!text) text = optionalStringAt(warning, "code");
      }
      exported.own_warnings.push_back(text.value_or("?"));
    }
  }
  const auto cut_short = root.find("cut_short");
  if (cut_short != root.end() && cut_short->is_boolean() && cut_short->get<bool>()) {
    exported.own_warnings.push_back(tr("the measurement was cut short"));
  }
}

MeasurementExport exportFrom(const json& root, const std::string& path) {
  if (!root.is_object()) throw NotAnExport(tr("it is not a JSON object"));
  const int schema_version = checkSchemaVersion(root);
  MeasurementExport exported;
  exported.path = path;
  exported.version = stringAt(root, "version", "version");
  exported.host = stringAt(root, "host", "host");
  const json& description = member(root, "description", "description");
  if (description.is_string()) {
    exported.description = description.get<std::string>();
  } else if (!description.is_null()) {
    throw NotAnExport(
        formatted(tr("%s is %s, not a string or null"), "description", kindOf(description)));
  }
  const json& context = objectAt(root, "context", "context");
  exported.build_type = stringAt(context, "build_type", "context.build_type");
  readProcessor(context, exported);
  exported.timestamp = optionalStringAt(root, "timestamp");
  FigureKeys keys;
  readFigures(root, "", exported.samples_ms, keys);
  readCopies(root, exported);
  if (schema_version == 1) {
    exported.invocation_medians_ms.push_back(mediansOf(exported.samples_ms));
    exported.invocation_timestamps.push_back(exported.timestamp);
  } else {
    readInvocations(root, keys, exported);
  }
  readOwnWarnings(root, exported);
  return exported;
}

std::string notAnExport(const std::string& shown, const std::string& reason) {
  return formatted(tr("%s is not an export of nopeustesti --measure: %s"), shown.c_str(),
                   reason.c_str());
}

// The library's own words for what went wrong reading the parsed value, without its tag. Such
// texts name types and places, never the file's values: the parse errors that would quote
// them are told by JsonBuilder.
std::string libraryReason(const json::exception& error) {
  std::string_view text = error.what();
  if (const std::size_t tag_end = text.find("] ");
      text.starts_with("[") && tag_end != std::string_view::npos) {
    text.remove_prefix(tag_end + 2);
  }
  return formatted(tr("the JSON library cannot read it: %s"),
                   withControlBytesEscaped(text).c_str());
}

void parseInto(JsonBuilder& builder, std::string_view json_text, const std::string& shown) {
  if (json::sax_parse(json_text, &builder)) return;
  const auto [line, column] = lineAndColumn(json_text, builder.offset);
  switch (builder.problem.value_or(JsonBuilder::Problem::Syntax)) {
    case JsonBuilder::Problem::Syntax:
      throw BadExport(formatted(tr("%s is not JSON: it goes wrong at line %zu, column %zu"),
                                shown.c_str(), line, column));
    case JsonBuilder::Problem::NumberTooLarge:
      throw BadExport(notAnExport(
          shown, formatted(tr("the number at line %zu, column %zu is too large"), line, column)));
    case JsonBuilder::Problem::TooDeep:
      throw BadExport(notAnExport(
          shown,
          formatted(tr("its lists and objects nest more than %d deep"), kDeepestExportNesting)));
  }
}

}  // namespace

MeasurementExport parseExport(std::string_view json_text, const std::string& path) {
  const std::string shown = withControlBytesEscaped(path);
  JsonBuilder builder(kDeepestExportNesting);
  parseInto(builder, json_text, shown);
  try {
    return exportFrom(builder.root(), path);
  } catch (const NotAnExport& problem) {
    throw BadExport(notAnExport(shown, problem.reason));
  } catch (const json::exception& error) {
    throw BadExport(notAnExport(shown, libraryReason(error)));
  }
}

MeasurementExport readExport(const std::string& path) {
  const std::string shown = withControlBytesEscaped(path);
  const auto cannotRead = [&](int error) {
    return BadExport(formatted(tr("cannot read %s: %s"), shown.c_str(), std::strerror(error)));
  };
  // Not blocking on the open: a FIFO in a folder of exports must not stop the comparison.
  const UniqueFd fd(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) throw cannotRead(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throw cannotRead(errno);
  if (!S_ISREG(status.st_mode)) {
    throw BadExport(formatted(tr("cannot read %s: it is not a regular file"), shown.c_str()));
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw cannotRead(errno);
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kLargestExportBytes) {
      throw BadExport(formatted(tr("%s is larger than an export can be (%zu MiB)"), shown.c_str(),
                                kLargestExportBytes >> 20));
    }
  }
  return parseExport(text, path);
}

}  // namespace nopeustesti
