#pragma once

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/export_document.h"
#include "report/export_schema.h"
#include "run_data/run_stamps.h"

namespace nopeustesti {

// The schema versions of an export that a comparison reads: 1 holds one invocation, 2 a list
// of them beside the same keys.
inline constexpr int kOldestReadSchemaVersion = kSingleInvocationSchemaVersion;
inline constexpr int kNewestReadSchemaVersion = kInvocationsSchemaVersion;

// One export of the measuring mode (--measure --export-json), as much of it as a comparison
// needs: the keys every export promises, and the optional ones it uses when they are there.
struct MeasurementExport {
  std::string path;  // the file, as the user named it or its folder
  std::string version;
  std::string host;
  std::optional<std::string> description;  // null in a run that was not given one
  std::string build_type;
  std::optional<std::string> timestamp;  // when the measurement began, ISO 8601 in UTC
  // The kernel it ran under, from its context where it gives one.
  std::optional<std::string> kernel;
  // Each figure's samples in milliseconds: phases 1 to 4, then the whole run.
  // Of every counted run of the export, all its invocations together.
  std::array<std::vector<double>, kFigureCount> samples_ms;
  // Each invocation's median of each figure, in the export's order: the export's own for one
  // of schema 1, which holds a single invocation.
  std::vector<std::array<double, kFigureCount>> invocation_medians_ms;
  // When each of those invocations began (ISO 8601 in UTC), beside its medians: the export's
  // own timestamp for schema 1; nullopt where a file gives none.
  std::vector<std::optional<std::string>> invocation_timestamps;
  // Why the file's own figures may mislead, as it says it (its warnings' messages, or their
  // codes where a message is missing), and a run that was cut short.
  std::vector<std::string> own_warnings;
  // The processor's model and the logical processors, from its context where it gives them.
  std::optional<std::string> processor;
  std::optional<int> processors;
  // The logical processors the measuring process was allowed to run on, where it says.
  std::optional<int> allowed_processors;
  // What copies run at once measured (--jobs), when it did: each figure's median over all
  // their runs, and how many single runs' worth of work they did at once.
  struct Copies {
    int count = 0;
    std::array<double, kFigureCount> median_ms{};
    std::array<double, kFigureCount> scaling{};
    // Whether each copy's time ran from the moment all copies were released (the export says
    // "jobs_timed_from": "release"), so that waiting for a processor counts; older exports
    // timed each copy from its own start.
    bool timed_from_release = false;
  };
  std::optional<Copies> copies;
};

// A file that is not such an export, or that cannot be read. what() names the file and says
// why, in the user's language.
class BadExport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How deep lists and objects may nest in an export, which itself nests four deep: the reader
// recurses once a level, and a file of any depth must not exhaust the stack.
inline constexpr int kDeepestExportNesting = 64;

// What the reader works out beyond what a file holds.
struct ExportReading {
  // The medians of the single invocation of a schema 1 export, which are those of its samples.
  // A comparison that summarises the samples finds them on the way and leaves them out here:
  // invocation_medians_ms and invocation_timestamps stay empty for such an export.
  bool single_invocation_medians = true;
};

// Reads the export at path: a regular file (a FIFO or a device is refused rather than waited
// on) of at most kLargestExportBytes. Throws BadExport.
inline constexpr std::size_t kLargestExportBytes = 64u << 20;
MeasurementExport readExport(const std::string& path, const ExportReading& reading = {});

// The export in the text of a file; path only names it in messages. Throws BadExport. Then,
// when given, a reader's own check of what else the document holds (its samples and texts are
// moved into the export by then), which refuses it by throwing export_checks::NotAnExport as
// the reader's checks do: the measuring parent reads its invocations' exports so.
MeasurementExport parseExport(std::string_view json_text, const std::string& path,
                              const ExportReading& reading = {},
                              const std::function<void(ExportDocument&)>& then_check = nullptr);

}  // namespace nopeustesti
