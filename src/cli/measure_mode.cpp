#include "cli/measure_mode.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "bench/run_benchmark.h"
#include "cli/json_text.h"
#include "cli/machine_context.h"
#include "cli/statistics.h"
#include "console/cp437.h"
#include "console/number_format.h"
#include "console/paths.h"
#include "console/terminal_text.h"
#include "platform/headless/headless_platform.h"
#include "platform/monotonic_clock.h"
#include "run_data/phase_names.h"
#include "run_data/phase_times.h"
#include "run_data/record_save.h"

namespace nopeustesti {

namespace {

constexpr int kMinCountedRuns = 5;
constexpr double kMinWorkSeconds = 2.0;
// Enough for a machine a thousand times faster than this one; the loop ends long before.
constexpr int kMaxAutomaticRuns = 100000;
constexpr double kSpreadWarningPercent = 5.0;

// Figure k: phases 1 to 4, then the whole run.
std::string nameOfFigure(int k) {
  return std::string(k < kPhaseCount ? kPhaseNames[k] : kWholeRunName);
}

// One run: the monotonic clock at each of its five readings, and the times it shows.
struct MeasuredRun {
  std::array<std::uint64_t, kPhaseCount + 1> readings_ns{};
  PhaseTimes classic;

  double phaseMs(int phase) const {
    return static_cast<double>(readings_ns[phase] - readings_ns[phase - 1]) / 1e6;
  }
  double totalMs() const {
    return static_cast<double>(readings_ns[kPhaseCount] - readings_ns[0]) / 1e6;
  }
  // Figure k: phases 1 to 4, then the whole run.
  double figureMs(int k) const { return k < kPhaseCount ? phaseMs(k + 1) : totalMs(); }
};

// The runs on a silent headless platform: the same run, screens and progress calls as in the
// window, with nothing shown and no key ever pressed.
class Measurer {
 public:
  explicit Measurer(const std::string& directory) : console_(platform_, directory) {
    platform_.setSilent(true);
    platform_.useSystemClock();
    platform_.setClockObserver([this] { readings_.push_back(monotonicNs()); });
    console_.enterGraphicsMode();
  }

  MeasuredRun run() {
    readings_.clear();
    runBenchmark(console_, stamps_);
    MeasuredRun measured;
    // Exactly five readings: the run reads the clock nowhere else.
    std::copy_n(readings_.begin(), measured.readings_ns.size(), measured.readings_ns.begin());
    measured.classic = computePhaseTimes(stamps_);
    return measured;
  }

  FileChannels& files() { return console_.files(); }

 private:
  HeadlessPlatform platform_;
  Console console_;
  RunStamps stamps_;
  std::vector<std::uint64_t> readings_;
};

class Progress {
 public:
  explicit Progress(std::FILE* err) : err_(err), shown_(::isatty(::fileno(err)) == 1) {}
  ~Progress() {
    if (shown_ && shown_any_) std::fputs("\r\033[K", err_);
  }
  void update(int done, int planned) {
    if (!shown_) return;
    shown_any_ = true;
    if (planned > 0) {
      std::fprintf(err_, "\rAjo %d/%d", done, planned);
    } else {
      std::fprintf(err_, "\rAjo %d", done);
    }
    std::fflush(err_);
  }

 private:
  std::FILE* err_;
  bool shown_;
  bool shown_any_ = false;
};

struct Measurement {
  std::optional<MeasuredRun> warmup;
  std::vector<MeasuredRun> counted;
};

Measurement measure(Measurer& measurer, int requested_runs, std::FILE* err) {
  Measurement measurement;
  Progress progress(err);
  if (requested_runs == 1) {
    measurement.counted.push_back(measurer.run());
    return measurement;
  }
  measurement.warmup = measurer.run();
  progress.update(1, requested_runs);
  double work_ms = 0;
  for (int done = 1;; ++done) {
    if (requested_runs > 0 && done == requested_runs) break;
    if (requested_runs == 0 && ((static_cast<int>(measurement.counted.size()) >= kMinCountedRuns &&
                                 work_ms >= kMinWorkSeconds * 1000) ||
                                done == kMaxAutomaticRuns)) {
      break;
    }
    measurement.counted.push_back(measurer.run());
    work_ms += measurement.counted.back().totalMs();
    progress.update(done + 1, requested_runs);
  }
  return measurement;
}

Summary summaryOf(const std::vector<MeasuredRun>& runs, int k) {
  std::vector<double> samples;
  for (const MeasuredRun& run : runs) samples.push_back(run.figureMs(k));
  return summarise(std::move(samples));
}

// The counted run whose whole time is the median (the lower of the middle two).
const MeasuredRun& medianRun(const std::vector<MeasuredRun>& runs) {
  std::vector<std::size_t> order(runs.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return runs[a].totalMs() < runs[b].totalMs(); });
  return runs[order[(order.size() - 1) / 2]];
}

std::string classicText(float seconds) {
  return std::string(defaultNumberForm(seconds).withoutBlanks());
}

std::vector<std::string> warnings(const Measurement& measurement, const MachineContext& context) {
  std::vector<std::string> found;
  for (int k = 0; k < kPhaseCount; ++k) {
    const Summary summary = summaryOf(measurement.counted, k);
    if (summary.spread_percent > kSpreadWarningPercent) {
      char line[160];
      std::snprintf(line, sizeof line, "Vaiheen %d hajonta on %.2f %% (yli %.0f %%)", k + 1,
                    summary.spread_percent, kSpreadWarningPercent);
      found.emplace_back(line);
    }
  }
  if (!context.optimised) {
    found.emplace_back(
        "Ohjelmaa ei ole k\u00e4\u00e4nnetty optimoituna: ajat eiv\u00e4t ole "
        "vertailukelpoisia");
  }
  return found;
}

void printTable(const Measurement& measurement, const MachineContext& context, std::FILE* out) {
  std::fprintf(out, "nopeustesti %s: %zu ajoa%s, ajat millisekunteina\n\n", context.version.c_str(),
               measurement.counted.size(),
               measurement.warmup ? " (ja yksi l\u00e4mmittelyajo, jota ei laskettu)" : "");
  std::fprintf(out, "%-26s %12s %12s %12s %9s\n", "", "mediaani", "pienin", "suurin", "hajonta");
  for (int k = 0; k <= kPhaseCount; ++k) {
    const Summary summary = summaryOf(measurement.counted, k);
    std::fprintf(out, "%-26s %12.3f %12.3f %12.3f %7.2f %%\n", nameOfFigure(k).c_str(),
                 summary.median, summary.minimum, summary.maximum, summary.spread_percent);
  }
  if (measurement.warmup) {
    // 27 bytes, 26 characters: the printf width counts bytes.
    std::fprintf(out, "%-27s %12.3f\n", "L\u00e4mmittelyajo, koko testi",
                 measurement.warmup->totalMs());
  }
  const PhaseTimes& classic = medianRun(measurement.counted).classic;
  std::fprintf(out, "\nTulosn\u00e4yt\u00f6n ajat (mediaaniajo): %s %s %s %s, koko testi %s\n",
               classicText(classic.phase1()).c_str(), classicText(classic.phase2()).c_str(),
               classicText(classic.phase3()).c_str(), classicText(classic.phase4()).c_str(),
               classicText(classic.total()).c_str());
  std::fprintf(out, "\nSuoritin: %s (%d kpl)\n",
               context.processor.empty() ? "tuntematon" : context.processor.c_str(),
               context.processors);
  std::fprintf(out, "K\u00e4ytt\u00f6j\u00e4rjestelm\u00e4: %s\n", context.kernel.c_str());
  std::fprintf(out, "Ohjelma: %s, k\u00e4\u00e4nn\u00f6s %s\n", context.version.c_str(),
               context.build_type.c_str());
  if (context.load_average >= 0) {
    std::fprintf(out, "Kuormitus alussa: %.2f\n", context.load_average);
  }
  for (const std::string& warning : warnings(measurement, context)) {
    std::fprintf(out, "Varoitus: %s\n", warning.c_str());
  }
}

std::string jsonSummary(const std::vector<MeasuredRun>& runs, int k) {
  const Summary summary = summaryOf(runs, k);
  std::string text = "\"median_ms\": " + jsonNumber(summary.median, 6) +
                     ", \"min_ms\": " + jsonNumber(summary.minimum, 6) +
                     ", \"max_ms\": " + jsonNumber(summary.maximum, 6) +
                     ", \"spread_pct\": " + jsonNumber(summary.spread_percent, 3) +
                     ", \"samples_ms\": [";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    text += (i == 0 ? "" : ", ") + jsonNumber(runs[i].figureMs(k), 6);
  }
  return text + "]";
}

void printJson(const Measurement& measurement, const MachineContext& context, std::FILE* out) {
  std::string json = "{\n  \"version\": " + jsonString(context.version) +
                     ",\n  \"runs\": " + std::to_string(measurement.counted.size()) +
                     ",\n  \"warmup\": ";
  if (measurement.warmup) {
    json += "{\"total_ms\": " + jsonNumber(measurement.warmup->totalMs(), 6) + ", \"phases_ms\": [";
    for (int phase = 1; phase <= kPhaseCount; ++phase) {
      json += (phase == 1 ? "" : ", ") + jsonNumber(measurement.warmup->phaseMs(phase), 6);
    }
    json += "]}";
  } else {
    json += "null";
  }
  json += ",\n  \"context\": {\"processor\": " + jsonString(context.processor) +
          ", \"processors\": " + std::to_string(context.processors) +
          ", \"kernel\": " + jsonString(context.kernel) + ", \"load_average\": " +
          (context.load_average >= 0 ? jsonNumber(context.load_average, 2) : "null") +
          ", \"build_type\": " + jsonString(context.build_type) +
          ", \"optimised\": " + (context.optimised ? "true" : "false") + "}";
  json += ",\n  \"phases\": [";
  for (int k = 0; k < kPhaseCount; ++k) {
    json += std::string(k == 0 ? "" : ",") + "\n    {\"phase\": " + std::to_string(k + 1) +
            ", \"name\": " + jsonString(nameOfFigure(k)) + ", " +
            jsonSummary(measurement.counted, k) + "}";
  }
  json += "\n  ],\n  \"total\": {\"name\": " + jsonString(nameOfFigure(kPhaseCount)) + ", " +
          jsonSummary(measurement.counted, kPhaseCount) + "}";
  const PhaseTimes& classic = medianRun(measurement.counted).classic;
  json += ",\n  \"classic\": {";
  for (int phase = 1; phase <= kPhaseCount; ++phase) {
    json += "\"phase" + std::to_string(phase) + "\": " + jsonFromNumberForm(classic.phase(phase)) +
            ", ";
  }
  json += "\"total\": " + jsonFromNumberForm(classic.total()) + "},\n  \"warnings\": [";
  const std::vector<std::string> found = warnings(measurement, context);
  for (std::size_t i = 0; i < found.size(); ++i) {
    json += (i == 0 ? "" : ", ") + jsonString(found[i]);
  }
  json += "]\n}\n";
  std::fputs(json.c_str(), out);
}

}  // namespace

int runMeasurement(const MeasureRequest& request, std::FILE* out, std::FILE* err) {
  const MachineContext context = readMachineContext();
  Measurer measurer(request.directory);
  const Measurement measurement = measure(measurer, request.runs, err);
  if (request.json) {
    printJson(measurement, context, out);
  } else {
    printTable(measurement, context, out);
  }
  // Shown before the save, which may wait a while for other machines' saves.
  std::fflush(out);
  if (!request.save_description) return 0;

  measurer.files().replacementSettings().lock_wait = request.lock_wait;
  const SaveReport report = saveRecord(
      measurer.files(), {*request.save_description, medianRun(measurement.counted).classic});
  tellAboutSave(report, request.directory, request.shown_folder, err);
  if (!report.saved) return 1;
  return 0;
}

}  // namespace nopeustesti
