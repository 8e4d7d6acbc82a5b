#include "listing/table_listing.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "files/files.h"
#include "files/paths.h"
#include "listing/listing_writer.h"
#include "run_data/result_record.h"
#include "run_data/table_figures.h"
#include "text/failure.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

struct ReadOutcome {
  long records = 0;
  bool unreadable = false;
  // Why the records ended before the end of the file; "" when the file ended after a record.
  std::string damage;
  // The damage is a byte 26 with records behind it, which the listing does not show.
  bool records_behind_end_mark = false;
};

void noteDamage(ReadOutcome& outcome, const Failure& failure, std::string damage) {
  outcome.damage = std::move(damage);
  outcome.records_behind_end_mark = failure.kind() == FailureKind::EndMarkWithDataBehind;
}

// Reads the results file record by record as the table does, calling each(record, speed), the
// speed figure only for a record with a usable total.
ReadOutcome readRecords(const std::string& folder,
                        const std::function<void(const ResultRecord&, std::optional<float>)>& each,
                        bool* missing) {
  ReadOutcome outcome;
  FileChannels files(folder);
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
  } catch (const Failure& failure) {
    *missing = failure.kind() == FailureKind::FileNotFound;
    outcome.unreadable = !*missing;
    outcome.damage = failureReason(failure);
    return outcome;
  }
  for (;;) {
    ResultRecord record;
    try {
      record.description = readDescription(files, kReadChannel);
    } catch (const Failure& failure) {
      if (failure.kind() != FailureKind::EndOfFile) {
        noteDamage(outcome, failure, failureReason(failure));
      }
      return outcome;
    }
    std::optional<float> speed;
    try {
      record.times = readTimes(files, kReadChannel);
      speed = usableSpeedFigure(record.times);
    } catch (const Failure& failure) {
      noteDamage(
          outcome, failure,
          formatted(tr("record %ld: %s"), outcome.records + 1, failureReason(failure).c_str()));
      return outcome;
    }
    each(record, speed);
    ++outcome.records;
  }
}

// The status of the listing, after telling on err why the records ended early, if they did.
int reportOutcome(const ReadOutcome& first, bool missing, const std::string& shown_path,
                  std::FILE* err) {
  if (missing) {
    std::fprintf(err, "nopeustesti: %s\n",
                 formatted(tr("no saved results: %s does not exist"), shown_path.c_str()).c_str());
    return 0;
  }
  if (first.unreadable) {
    std::fprintf(
        err, "nopeustesti: %s\n",
        formatted(tr("cannot read %s: %s"), shown_path.c_str(), first.damage.c_str()).c_str());
    return 1;
  }
  if (!first.damage.empty()) {
    std::fprintf(err, "nopeustesti: %s\n",
                 formatted(trPlural("%s is damaged after %ld record (%s)",
                                    "%s is damaged after %ld records (%s)",
                                    static_cast<unsigned long>(first.records)),
                           shown_path.c_str(), first.records, first.damage.c_str())
                     .c_str());
    if (first.records_behind_end_mark) {
      std::fprintf(err, "nopeustesti: %s\n",
                   formatted(tr("the records behind that byte 26 (Ctrl-Z, an old end-of-file "
                                "mark) are not listed, and %s is not saved into; remove the byte "
                                "by hand to make the file whole again"),
                             shown_path.c_str())
                       .c_str());
    }
    return 1;
  }
  return 0;
}

}  // namespace

int printResultsTable(const std::string& folder, const std::string& given_path, OutputFormat format,
                      std::FILE* out, std::FILE* err) {
  // The folder as the user named it (-C), shown as a terminal may show it.
  const std::string shown_path = withControlBytesEscaped(given_path);
  // The first pass finds the fastest record, to which every bar is scaled.
  float fastest_speed = 0;
  bool missing = false;
  const ReadOutcome first = readRecords(
      folder,
      [&](const ResultRecord&, std::optional<float> speed) {
        if (speed && *speed > fastest_speed) fastest_speed = *speed;
      },
      &missing);

  const std::unique_ptr<ListingWriter> writer = listingWriterFor(format, out);
  writer->begin();
  long printed = 0;
  readRecords(
      folder,
      [&](const ResultRecord& record, std::optional<float> speed) {
        if (printed == first.records) return;  // the file grew since the first pass
        writer->row(record, speed, fastest_speed);
        ++printed;
      },
      &missing);
  writer->end();
  const int status = reportOutcome(first, missing, shown_path, err);
  // The listing reads such a last line as it stands, but a save refuses the file, since a total
  // of " 20" cut to " 2" would be saved again as 2.
  if (lastLineLacksLineEnd(joinedPath(folder, kResultsFileName))) {
    std::fprintf(err, "nopeustesti: %s\n",
                 formatted(tr("the last line of %s has no line end, so its last record may be cut "
                              "short; check that record, then add a line end (CR LF) by hand to "
                              "make the file usable again for saving"),
                           shown_path.c_str())
                     .c_str());
  }
  return status;
}

}  // namespace nopeustesti
