#include "cli/table_listing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "cli/json_text.h"
#include "console/cp437.h"
#include "console/failure.h"
#include "console/files.h"
#include "console/number_format.h"
#include "run_data/phase_names.h"
#include "run_data/result_record.h"
#include "run_data/table_figures.h"

namespace nopeustesti {

namespace {

// The bar is as long as the table screen's: 80 pixels there, ten character cells in eighths here.
constexpr int kBarEighths = 80;

struct ReadOutcome {
  long records = 0;
  bool unreadable = false;
  // Why the records ended before the end of the file; "" when the file ended after a record.
  std::string damage;
};

// Reads the results file record by record as the table does, calling each(record, speed), the
// speed figure only for a record with a usable total.
ReadOutcome readRecords(const std::string& directory,
                        const std::function<void(const ResultRecord&, std::optional<float>)>& each,
                        bool* missing) {
  ReadOutcome outcome;
  FileChannels files(directory);
  try {
    files.openFile(kResultsFileName, kReadChannel, FileMode::Input);
  } catch (const Failure& failure) {
    *missing = failure.kind() == FailureKind::FileNotFound;
    outcome.unreadable = !*missing;
    outcome.damage = failure.what();
    return outcome;
  }
  for (;;) {
    ResultRecord record;
    try {
      record.description = readDescription(files, kReadChannel);
    } catch (const Failure& failure) {
      if (failure.kind() != FailureKind::EndOfFile) outcome.damage = failure.what();
      return outcome;
    }
    std::optional<float> speed;
    try {
      record.times = readTimes(files, kReadChannel);
      if (isUsableTotal(record.times.total())) speed = speedFigure(record.times);
    } catch (const Failure& failure) {
      outcome.damage = "record " + std::to_string(outcome.records + 1) + ": " + failure.what();
      return outcome;
    }
    each(record, speed);
    ++outcome.records;
  }
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A bar of block characters, length eighths of a character cell.
std::string bar(int eighths) {
  // U+2588 is the full block; U+2589 to U+258F are seven to one eighths of it.
  std::string text;
  for (int cell = 0; cell < eighths / 8; ++cell) appendUtf8(text, 0x2588);
  if (eighths % 8 != 0) appendUtf8(text, static_cast<char32_t>(0x2590 - eighths % 8));
  return text;
}

// A record without a usable total has no speed figure and gets no bar rather than one that runs
// off the line. The fastest speed is that of the first pass; a file changed since may hold a
// faster record, whose bar stays full length.
int barEighths(std::optional<float> speed, float fastest_speed) {
  if (!speed || !(fastest_speed > 0)) return 0;
  const double ratio = std::min(1.0, static_cast<double>(*speed) / fastest_speed);
  return static_cast<int>(std::lround(ratio * kBarEighths));
}

// A row as the table screen lays it out: the description from column 1, the phases from columns
// 22, 30, 38 and 46, the total's minutes at 54 and its seconds at 58, the bar from 67.
std::string textRow(const ResultRecord& record, std::optional<float> speed, float fastest_speed) {
  std::string row = padded(record.description, 21);
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    row = padded(row + std::string(defaultNumberForm(record.times.phase(phase)).view()),
                 21 + 8 * phase);
  }
  row = padded(row, 53);
  const auto [minutes, seconds] = minutesAndSeconds(record.times.total());
  row += minutes != 0 ? std::string(pictureForm("###:", minutes).view()) : "    ";
  row += std::string(pictureForm("##.##", seconds).view());
  row = padded(row, 66);
  return utf8FromCp437(row) + bar(barEighths(speed, fastest_speed));
}

std::string jsonRecord(const ResultRecord& record, std::optional<float> speed,
                       float fastest_speed) {
  std::string text = "{\"description\": " + jsonString(utf8FromCp437(record.description));
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    text += ", \"phase" + std::to_string(phase) +
            "\": " + jsonFromNumberForm(record.times.phase(phase));
  }
  text += ", \"total\": " + jsonFromNumberForm(record.times.total());
  text += ", \"speed_ratio\": " + (speed ? jsonNumber(*speed / fastest_speed, 4) : "null") + "}";
  return text;
}

constexpr const char* kHeading =
    "Koneen nimi          Vaihe1  Vaihe2  Vaihe3  Vaihe4  Koko testi   Nopeussuhde";

// The status of the listing, after telling on err why the records ended early, if they did.
int reportOutcome(const ReadOutcome& first, bool missing, const std::string& shown_path,
                  std::FILE* err) {
  if (missing) {
    std::fprintf(err, "nopeustesti: no saved results: %s does not exist\n", shown_path.c_str());
    return 0;
  }
  if (first.unreadable) {
    std::fprintf(err, "nopeustesti: cannot read %s: %s\n", shown_path.c_str(),
                 first.damage.c_str());
    return 1;
  }
  if (!first.damage.empty()) {
    std::fprintf(err, "nopeustesti: %s is damaged after %ld records (%s)\n", shown_path.c_str(),
                 first.records, first.damage.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int printResultsTable(const std::string& directory, const std::string& shown_path,
                      ListingFormat format, std::FILE* out, std::FILE* err) {
  // The first pass finds the fastest record, to which every bar is scaled.
  float fastest_speed = 0;
  bool missing = false;
  const ReadOutcome first = readRecords(
      directory,
      [&](const ResultRecord&, std::optional<float> speed) {
        if (speed && *speed > fastest_speed) fastest_speed = *speed;
      },
      &missing);

  if (format == ListingFormat::Json) {
    std::fputs("[", out);
  } else {
    std::fprintf(out, "%s\n%s\n", kHeading, std::string(78, '-').c_str());
  }
  long printed = 0;
  readRecords(
      directory,
      [&](const ResultRecord& record, std::optional<float> speed) {
        if (printed == first.records) return;  // the file grew since the first pass
        if (format == ListingFormat::Json) {
          std::fprintf(out, "%s\n  %s", printed == 0 ? "" : ",",
                       jsonRecord(record, speed, fastest_speed).c_str());
        } else {
          std::fprintf(out, "%s\n", textRow(record, speed, fastest_speed).c_str());
        }
        ++printed;
      },
      &missing);
  if (format == ListingFormat::Json) {
    std::fputs(printed == 0 ? "]\n" : "\n]\n", out);
  } else {
    std::string legend = "(";
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      legend += kPhaseNames[phase - 1];
      legend += phase == kPhaseCount ? ")\n" : ", ";
    }
    std::fputs(legend.c_str(), out);
  }
  const int status = reportOutcome(first, missing, shown_path, err);
  // The listing reads such a last line as it stands, but a save refuses the file, since a total
  // of " 20" cut to " 2" would be saved again as 2.
  if (lastLineLacksLineEnd(directory + "/" + std::string(kResultsFileName))) {
    std::fprintf(err,
                 "nopeustesti: the last line of %s has no line end, so its last record may be cut "
                 "short; check that record, then add a line end (CR LF) by hand to make the file "
                 "usable again for saving\n",
                 shown_path.c_str());
  }
  return status;
}

}  // namespace nopeustesti
