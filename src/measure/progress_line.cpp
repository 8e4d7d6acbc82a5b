/*
 * Turns progress figures into one terminal line and draws it in place. The text functions build a
 * ProgressText from pieces, each tagged with the step at which it shortens; ProgressLine::show
 * then asks for the terminal's width, has the text fitted to it and overwrites the line before.
 * Times left are rounded up to whole seconds, and every text goes through the translation calls
 * before its numbers are filled in.
 */
#include "measure/progress_line.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "text/messages.h"

namespace nopeustesti {

namespace {

constexpr int kBarColumns = 16;

std::string bar(int done, int planned) {
  // Integer division rounds down, so the bar fills up only when done reaches planned: 9 of 10
  // gives 144 / 10 = 14 of 16 columns. Nothing planned leaves it empty.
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

// Rounded up so that 0.2 s left reads as 1 s, not 0; negative times become 0.
long long secondsUp(double seconds) {
  return static_cast<long long>(std::ceil(std::max(0.0, seconds)));
}

std::string timeLeftText(double seconds) {
  return formatted(tr("about %s left"), durationText(secondsUp(seconds)).c_str());
}

// The steps of shortening, in the order they are taken.
constexpr int kWithoutBar = 1;
constexpr int kShortForms = 2;
constexpr int kWithoutDetail = 3;
constexpr int kWithoutWhatFollows = 4;
// Must equal the highest step above, or fitted() would cut the line before trying the later steps.
constexpr int kSteps = 4;

// "Warm-up run 1/2", or "Run 4/10 [####------------]": the runs as both kinds of line show them.
void addRunsDone(ProgressText& line, int warmup_done, int warmup_planned, int counted_done,
                 int counted_planned) {
  if (counted_done == 0) {
    line.add(formatted(tr("Warm-up run %d/%d"), warmup_done, warmup_planned));
    return;
  }
  // More runs than planned raise the total shown, so the line never reads "Run 12/10".
  const int planned = std::max(counted_planned, counted_done);
  line.add(formatted(tr("Run %d/%d"), counted_done, planned));
  line.add(' ' + bar(counted_done, planned), kWithoutBar);
}

// The first characters of a UTF-8 text, never cutting one in two.
std::string firstCharacters(const std::string& text, std::size_t characters) {
  std::size_t bytes = 0;
  for (std::size_t counted = 0; bytes < text.size() && counted < characters; ++counted) {
    ++bytes;
    // Bytes of the form 10xxxxxx continue a character, so they are taken along with its first
    // byte: one character of "äb" is 2 bytes.
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
      ++bytes;
    }
  }
  return text.substr(0, bytes);
}

}  // namespace

ProgressText& ProgressText::add(std::string text) {
  return add(std::move(text), 0);
}

ProgressText& ProgressText::add(std::string text, int step, std::string shorter) {
  pieces_.push_back({std::move(text), step, std::move(shorter)});
  return *this;
}

std::string ProgressText::shortenedBy(int step) const {
  std::string line;
  for (const Piece& piece : pieces_) {
    // Steps add up: at step 3 the pieces of steps 1 and 2 are in their shorter form too.
    line += piece.step > 0 && piece.step <= step ? piece.shorter : piece.text;
  }
  return line;
}

std::string ProgressText::whole() const {
  return shortenedBy(0);
}

std::string ProgressText::fitted(int columns) const {
  if (columns <= 0) return whole();
  const auto room = static_cast<std::size_t>(columns - 1);
  std::string line;
  for (int step = 0; step <= kSteps; ++step) {
    line = shortenedBy(step);
    if (charactersIn(line) <= room) return line;
  }
  // Cut from the shortest form, the one the last step left in line.
  return firstCharacters(line, room);
}

ProgressText runsText(const RunProgress& progress, int copies_to_come) {
  ProgressText line;
  addRunsDone(line, progress.warmup_done, progress.warmup_planned, progress.counted_done,
              progress.counted_planned);
  if (progress.counted_done > 0 && progress.median_ms > 0) {
    line.add(' ' + formatted(tr("median %.1f ms"), progress.median_ms), kWithoutDetail);
    const int left =
        std::max(progress.counted_planned, progress.counted_done) - progress.counted_done;
    // With 4 of 10 runs done at a median of 68.4 ms, 6 * 68.4 / 1000 = 0.41 s, shown as 1 s.
    if (left > 0) line.add(", " + timeLeftText(left * progress.median_ms / 1000));
  }
  if (copies_to_come > 0) {
    const auto copies = static_cast<unsigned long>(copies_to_come);
    line.add(
        formatted(trPlural("; then %lu copy at once", "; then %lu copies at once", copies), copies),
        kWithoutWhatFollows);
  }
  return line;
}

ProgressText copiesText(const CopiesProgress& progress) {
  const auto copies = static_cast<unsigned long>(progress.copies);
  ProgressText line;
  line.add(formatted(trPlural("%lu copy at once", "%lu copies at once", copies), copies),
           kShortForms, formatted(trPlural("%lu copy", "%lu copies", copies), copies));
  line.add("  ");
  addRunsDone(line, progress.warmup_done, progress.warmup_planned, progress.counted_done,
              progress.counted_planned);
  // Warm-up rounds count towards the pace as well: 2 warm-up and 3 of 10 counted rounds in 3.5 s
  // make 0.7 s a round, and the 7 left take 4.9 s, shown as 5 s.
  const int done = progress.warmup_done + progress.counted_done;
  const int left = progress.warmup_planned + progress.counted_planned - done;
  if (done > 0 && left > 0) {
    line.add((progress.counted_done == 0 ? ", " : " ") +
             timeLeftText(progress.elapsed_s / done * left));
  }
  return line;
}

ProgressText invocationsText(const InvocationsProgress& progress) {
  const int count = progress.count;
  // The one running or about to start; held at count once all have finished.
  const int next = std::min(progress.finished + 1, count);
  ProgressText line;
  line.add(progress.in_pause ? formatted(tr("Invocation %d/%d starts in %s"), next, count,
                                         durationText(secondsUp(progress.pause_left_s)).c_str())
                             : formatted(tr("Invocation %d/%d"), next, count));
  line.add(' ' + bar(progress.finished, count), kWithoutBar);
  const int after = count - next;  // the invocations after this one
  const std::string running =
      formatted(tr("running for %s"),
                durationText(static_cast<long long>(std::max(0.0, progress.running_s))).c_str());
  // No average exists yet, and dividing by finished below would be by zero. The pauses still to
  // come are the one known part, hence a lower bound.
  if (progress.finished == 0) {
    if (!progress.in_pause) line.add(' ' + running, kWithoutDetail);
    const long long pauses = secondsUp(after * progress.pause_s);
    if (pauses > 0)
      line.add(", " + formatted(tr("at least %s left"), durationText(pauses).c_str()));
    return line;
  }
  const double each = progress.finished_s / progress.finished;
  // Of 5 invocations with 2 finished in 1200 s and pauses of 600 s, the 2 after this one take 2 *
  // (600 + 600) = 2400 s. If this one has run for 200 s, its remaining 400 s make 2800 s. One
  // running past the average adds 0, so it doesn't eat into the time of the later ones.
  double left = after * (each + progress.pause_s);
  left +=
      progress.in_pause ? progress.pause_left_s + each : std::max(0.0, each - progress.running_s);
  // The last one, running longer than they did: nothing better to tell than how long.
  line.add((progress.in_pause ? ", " : " ") + (secondsUp(left) > 0 ? timeLeftText(left) : running));
  return line;
}

ProgressLine::ProgressLine(std::FILE* err)
    : ProgressLine(err, isTerminal(err) ? ProgressShown::OnTerminal : ProgressShown::Never) {}

ProgressLine::ProgressLine(std::FILE* err, ProgressShown shown)
    : err_(err), shown_(shown == ProgressShown::OnTerminal) {}

ProgressLine::~ProgressLine() {
  if (shown_ && shown_any_) std::fputs("\r\033[K", err_);
}

void ProgressLine::show(const ProgressText& line) {
  if (!shown_) return;
  std::string fitted = line.fitted(terminalColumns(err_));
  // Compares the fitted text, so a changed width redraws the line when it changes what fits.
  // shown_any_ lets a first line through even if it is empty, like last_ at the start.
  if (shown_any_ && fitted == last_) return;
  shown_any_ = true;
  // Wiped to the end first: a line may be shorter than the one before it.
  std::fputs("\r\033[K", err_);
  std::fwrite(fitted.data(), 1, fitted.size(), err_);
  std::fflush(err_);
  last_ = std::move(fitted);
}

}  // namespace nopeustesti
