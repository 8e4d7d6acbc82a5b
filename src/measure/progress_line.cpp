#include "measure/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "console/messages.h"

namespace nopeustesti {

namespace {

constexpr int kBarColumns = 16;

std::string bar(int done, int planned) {
  const int filled = planned > 0 ? std::clamp(done * kBarColumns / planned, 0, kBarColumns) : 0;
  // Appended piece by piece: GCC 12 warns (-Wrestrict) of "[" + string when optimising.
  std::string shown = "[";
  shown.append(static_cast<std::size_t>(filled), '#');
  shown.append(static_cast<std::size_t>(kBarColumns - filled), '-');
  shown += ']';
  return shown;
}

// Whole seconds as the line shows them: "42 s", "3 min 5 s", "2 h 10 min".
std::string durationText(long long seconds) {
  if (seconds < 60) return formatted(tr("%lld s"), seconds);
  if (seconds < 3600) return formatted(tr("%lld min %lld s"), seconds / 60, seconds % 60);
  return formatted(tr("%lld h %lld min"), seconds / 3600, seconds % 3600 / 60);
}

}  // namespace

std::string progressText(const RunProgress& progress, const std::string& invocation_label) {
  std::string line;
  if (!invocation_label.empty()) {
    line = formatted(tr("Invocation %s"), invocation_label.c_str());
    line += "  ";
  }
  if (progress.counted_done == 0) {
    return line + formatted(tr("Warm-up run %d/%d"), progress.warmup_done, progress.warmup_planned);
  }
  const int planned = std::max(progress.counted_planned, progress.counted_done);
  line += formatted(tr("Run %d/%d"), progress.counted_done, planned);
  line += ' ';
  line += bar(progress.counted_done, planned);
  if (progress.median_ms > 0) {
    line += ' ';
    line += formatted(tr("median %.1f ms"), progress.median_ms);
    const int left = planned - progress.counted_done;
    if (left > 0) {
      const auto seconds = static_cast<long long>(std::ceil(left * progress.median_ms / 1000));
      line += ", ";
      line += formatted(tr("about %s left"), durationText(seconds).c_str());
    }
  }
  return line;
}

std::string pauseText(int next, int count, long long seconds_left) {
  return formatted(tr("Invocation %d/%d starts in %s"), next, count,
                   durationText(seconds_left).c_str());
}

ProgressLine::ProgressLine(std::FILE* err, std::string invocation_label)
    : ProgressLine(err,
                   ::isatty(::fileno(err)) == 1 ? ProgressShown::OnTerminal : ProgressShown::Never,
                   std::move(invocation_label)) {}

ProgressLine::ProgressLine(std::FILE* err, ProgressShown shown, std::string invocation_label)
    : err_(err),
      shown_(shown == ProgressShown::OnTerminal),
      invocation_label_(std::move(invocation_label)) {}

ProgressLine::~ProgressLine() {
  if (shown_ && shown_any_) std::fputs("\r\033[K", err_);
}

void ProgressLine::update(const RunProgress& progress) {
  if (shown_) show(progressText(progress, invocation_label_));
}

void ProgressLine::show(const std::string& line) {
  if (!shown_) return;
  shown_any_ = true;
  // Wiped to the end first: a line may be shorter than the one before it.
  std::fprintf(err_, "\r\033[K%s", line.c_str());
  std::fflush(err_);
}

}  // namespace nopeustesti
