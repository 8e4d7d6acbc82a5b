/*
 * Turns an export's file or text into a MeasurementExport, or throws a BadExport that tells why
 * not. readExport() reads the bytes, within a size limit, and hands them to parseExport(), which
 * has them read into an ExportDocument and passes that to exportFrom(). There the checks run in a
 * set order, later ones leaning on earlier ones, and values move from the document into the
 * result. Checks throw NotAnExport with the bare reason; parseExport() turns it, and a JsonFault,
 * into a BadExport that names the file.
 */
#include "report/export_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "files/file_system.h"
#include "report/export_checks.h"
#include "report/statistics.h"
#include "report/whole_text.h"
#include "text/messages.h"
#include "text/terminal_text.h"

#include "files/system_errors.h"
#include "report/export_keys.h"

namespace nopeustesti {

namespace {

using namespace export_checks;
namespace keys = export_keys;

int checkSchemaVersion(const ExportScalar& found) {
  if (found.kind == JsonKind::Absent) throw NotAnExport(tr("it has no schema_version"));
  if (found.kind != JsonKind::Number) {
    throw NotAnExport(
        formattedWhole(tr("its schema_version is %s, not a number"), kindOf(found.kind)));
  }
  const std::optional<long long> version = wholeOf(found);
  // A number that is not whole, such as 1.5, passes the test of its kind; wholeOf() then gives
  // nothing, and it is refused with the range.
  if (!version || *version < kOldestReadSchemaVersion || *version > kNewestReadSchemaVersion) {
    throw NotAnExport(
        formattedWhole(tr("its schema_version is %s, and this program reads %d to %d"),
                       shownValue(found), kOldestReadSchemaVersion, kNewestReadSchemaVersion));
  }
  return static_cast<int>(*version);
}

// More copies or processors than any machine has, and than an int holds safely.
constexpr int kMostCount = 1000000;

// A count of at least one, as jobs are; processors may be 0 where the system did not say.
int countOf(const ExportScalar& value, const std::string& path, long long least = 1) {
  const std::optional<long long> count = wholeOf(present(value, path));
  if (!count || *count < least || *count > kMostCount) {
    throw NotAnExport(formattedWhole(tr("%s is %s, not a whole number from %lld to %d"), path,
                                     shownValue(value), least, kMostCount));
  }
  return static_cast<int>(*count);
}

double positiveOf(const ExportScalar& value, const std::string& path, const char* not_what) {
  // Written as !(x > 0), this refuses a NaN as well as 0 and below, where x <= 0 would let a NaN
  // through.
  if (present(value, path).kind != JsonKind::Number || !(value.number.value > 0) ||
      !std::isfinite(value.number.value)) {
    throw NotAnExport(formattedWhole(not_what, path, shownValue(value)));
  }
  return value.number.value;
}

// The copies' figures of an export made with --jobs, beside each figure's own: the phases are
// known by now to be phases 1 to 4, each once.
void readCopies(ExportDocument& document, MeasurementExport& exported) {
  // Without jobs, exported.copies stays as it was made, and copies' figures that the file may
  // still hold are not looked at.
  if (document.jobs.kind == JsonKind::Absent) return;
  MeasurementExport::Copies copies;
  copies.count = countOf(document.jobs, std::string(keys::kJobs));
  const auto readFigure = [&](const ExportFigure& figure, const std::string& path, std::size_t k) {
    copies.median_ms[k] = positiveOf(figure.jobs_median_ms, keys::keyIn(path, keys::kJobsMedianMs),
                                     tr("%s is %s, not a positive number of milliseconds"));
    copies.scaling[k] = positiveOf(figure.scaling, keys::keyIn(path, keys::kScaling),
                                   tr("%s is %s, not a positive number"));
  };
  const std::vector<ExportFigure>& phases = document.figures.phases;
  for (std::size_t i = 0; i < phases.size(); ++i) {
    // A figure is stored by its phase number but named by its place: phase 3 found at phases[0]
    // goes to slot 2, while a message says phases[0]. The optional is used unchecked, so
    // readFigures() must have accepted the phases first.
    readFigure(phases[i], "phases[" + std::to_string(i) + "]",
               static_cast<std::size_t>(*wholeOf(phases[i].phase) - 1));
  }
  readFigure(document.figures.total, std::string(keys::kTotal), kPhaseCount);
  // An absent or different value is no fault here: it compares unequal and gives false.
  copies.timed_from_release = optionalStringOf(document.jobs_timed_from) == keys::kFromRelease;
  exported.copies = copies;
}

// The processor as the context names it: neither is promised, but what is there is checked.
void readProcessor(ExportContext& context, MeasurementExport& exported) {
  if (context.processor.kind != JsonKind::Absent) {
    exported.processor = stringOf(context.processor, keys::keyIn(keys::kContext, keys::kProcessor));
  }
  if (context.processors.kind != JsonKind::Absent) {
    const int processors =
        countOf(context.processors, keys::keyIn(keys::kContext, keys::kProcessors), 0);
    // A 0 is accepted but not stored, so exported.processors keeps the value it was made with.
    if (processors > 0) exported.processors = processors;
  }
  // null where the system did not say, as the measuring mode writes it then.
  if (context.allowed_processors.kind != JsonKind::Absent &&
      context.allowed_processors.kind != JsonKind::Null) {
    const int allowed = countOf(context.allowed_processors,
                                keys::keyIn(keys::kContext, keys::kAllowedProcessors), 0);
    if (allowed > 0) exported.allowed_processors = allowed;
  }
  exported.kernel = optionalStringOf(context.kernel);
}

// The file's own warnings, as objects with a code and a message or as plain messages; a
// warning of another kind says nothing, and is shown as "?" like an object without either.
void readOwnWarnings(ExportDocument& document, MeasurementExport& exported) {
  if (document.warnings_kind == JsonKind::List) {
    for (ExportWarning& warning : document.warnings) {
      std::optional<std::string> text;
      if (warning.kind == JsonKind::String) {
        text = std::move(warning.text);
      } else if (warning.kind == JsonKind::Object) {
        text = optionalStringOf(warning.message);
        // The code stands in for a message that is not there: {"code": "noisy"} alone is shown as
        // noisy.
        if (!text) text = optionalStringOf(warning.code);
      }
      exported.own_warnings.push_back(text.value_or("?"));
    }
  }
  if (document.cut_short.kind == JsonKind::Boolean && document.cut_short.boolean) {
    exported.own_warnings.push_back(tr("the measurement was cut short"));
  }
}

MeasurementExport exportFrom(ExportDocument& document, const std::string& path,
                             const ExportReading& reading) {
  if (document.kind != JsonKind::Object) throw NotAnExport(tr("it is not a JSON object"));
  // An export never gives a key twice; which of the two to believe cannot be told.
  if (document.key_given_twice) {
    throw NotAnExport(formattedWhole(tr("the key %s is given twice"), *document.key_given_twice));
  }
  // Checked before the other fields, so that an export outside the range is refused for its
  // version and not for a field it may lack.
  const int schema_version = checkSchemaVersion(document.schema_version);
  MeasurementExport exported;
  exported.path = path;
  exported.version = stringOf(document.version, std::string(keys::kVersion));
  exported.host = stringOf(document.host, std::string(keys::kHost));
  ExportScalar& description = document.description;
  // The key has to be there although its value may be null; with null, exported.description is
  // left as it was made.
  present(description, std::string(keys::kDescription));
  if (description.kind == JsonKind::String) {
    exported.description = std::move(description.text);
  } else if (description.kind != JsonKind::Null) {
    throw NotAnExport(formattedWhole(tr("%s is %s, not a string or null"),
                                     std::string(keys::kDescription), kindOf(description.kind)));
  }
  ExportContext& context = document.context;
  checkObject(context.kind, std::string(keys::kContext));
  exported.build_type = stringOf(context.build_type, keys::keyIn(keys::kContext, keys::kBuildType));
  readProcessor(context, exported);
  exported.timestamp = optionalStringOf(document.timestamp);
  // This local hides the namespace alias of the same name, except before ::, where lookup passes
  // over variables.
  FigureKeys keys;
  // Comes before readCopies(), which relies on checked phase numbers, and before mediansOf() and
  // readInvocations(), which need the samples or their keys.
  readFigures(document.figures, document.runs, "", exported.samples_ms, keys);
  readCopies(document, exported);
  if (schema_version == 1) {
    // The whole export counts as one invocation when the caller asks for it. Medians and timestamp
    // are added as a pair, so that one index fits both lists.
    if (reading.single_invocation_medians) {
      exported.invocation_medians_ms.push_back(mediansOf(exported.samples_ms));
      exported.invocation_timestamps.push_back(exported.timestamp);
    }
  } else {
    readInvocations(document, keys, exported);
  }
  readOwnWarnings(document, exported);
  return exported;
}

std::string notAnExport(const std::string& shown, const std::string& reason) {
  return formattedWhole(tr("%s is not an export of nopeustesti --measure: %s"), shown, reason);
}

BadExport unreadable(const JsonFault& fault, std::string_view json_text, const std::string& shown) {
  const auto [line, column] = lineAndColumn(json_text, fault.offset);
  switch (fault.problem) {
    // A syntax fault leaves the switch for the message at the end, that the file is not JSON. The
    // other two are told as reasons why it is not an export.
    case JsonFault::Problem::Syntax:
      break;
    case JsonFault::Problem::NumberTooLarge:
      return BadExport(notAnExport(
          shown, formatted(tr("the number at line %zu, column %zu is too large"), line, column)));
    case JsonFault::Problem::TooDeep:
      return BadExport(notAnExport(
          shown,
          formatted(tr("its lists and objects nest more than %d deep"), kDeepestExportNesting)));
  }
  return BadExport(formattedWhole(tr("%s is not JSON: it goes wrong at line %zu, column %zu"),
                                  shown, line, column));
}

}  // namespace

MeasurementExport parseExport(std::string_view json_text, const std::string& path,
                              const ExportReading& reading,
                              const std::function<void(ExportDocument&)>& then_check) {
  const std::string shown = withControlBytesEscaped(path);
  ExportDocument document;
  try {
    document = readExportDocument(json_text, kDeepestExportNesting);
  } catch (const JsonFault& fault) {
    throw unreadable(fault, json_text, shown);
  }
  try {
    MeasurementExport exported = exportFrom(document, path, reading);
    // Called after exportFrom(), which has moved the samples and some texts, such as the
    // description, out of the document: then_check finds those gone. A NotAnExport it throws is
    // caught below too. The contexts' raw points into json_text, so it must not be kept beyond
    // that text's life.
    if (then_check) then_check(document);
    return exported;
  } catch (const NotAnExport& problem) {
    throw BadExport(notAnExport(shown, problem.reason));
  }
}

MeasurementExport readExport(const std::string& path, const ExportReading& reading) {
  const std::string shown = withControlBytesEscaped(path);
  const auto cannotRead = [&](int error) {
    return BadExport(
        formattedWhole(tr("cannot read %s: %s"), shown, std::string(std::strerror(error))));
  };
  // Not blocking on the open: a FIFO in a folder of exports must not stop the comparison.
  const FileHandle fd = openToRead(path);
  if (!fd.valid()) throw cannotRead(errno);
  // Asked of the open file, not of the path, so that the checks hold for the very file read below
  // even if the name leads elsewhere meanwhile.
  const std::optional<FileStatus> status = statusOf(fd);
  if (!status) throw cannotRead(errno);
  if (!status->regular) {
    throw BadExport(formattedWhole(tr("cannot read %s: it is not a regular file"), shown));
  }
  const auto tooLarge = [&] {
    return BadExport(formattedWhole(tr("%s is larger than an export can be (%zu MiB)"), shown,
                                    kLargestExportBytes >> 20));
  };
  // Checked before the buffer is made, so that a huge file costs no memory.
  if (status->size > kLargestExportBytes) throw tooLarge();
  // Read whole in one go where the size holds; a file that grows meanwhile is read to its end.
  std::string text;
  // The spare byte lets the end be seen without growing: for 1000 bytes the buffer is 1001, the
  // reads fill 1000, and the next has room for one and returns 0. It also gives an empty file a
  // buffer that doubling can enlarge.
  text.resize(static_cast<std::size_t>(status->size) + 1);
  std::size_t filled = 0;
  for (;;) {
    // A read with no room would return 0 and pass for the end of the file. The buffer doubles up
    // to one byte above the limit; once that is full, the file is too large.
    if (filled == text.size()) {
      if (text.size() > kLargestExportBytes) throw tooLarge();
      text.resize(std::min(text.size() * 2, kLargestExportBytes + 1));
    }
    const std::ptrdiff_t n = readSome(fd, text.data() + filled, text.size() - filled);
    if (n < 0) throw cannotRead(errno);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kLargestExportBytes) throw tooLarge();
  // Cuts off the unused rest, whose zero bytes would otherwise be parsed as part of the text.
  text.resize(filled);
  return parseExport(text, path, reading);
}

}  // namespace nopeustesti
