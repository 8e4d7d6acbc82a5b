#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "measure/measurement.h"

namespace nopeustesti {

// Whether the progress line is drawn on its stream.
enum class ProgressShown { OnTerminal, Never };

// A progress line in pieces, so that a narrow terminal can be given a shorter line that keeps
// what matters most: the bar goes first, then the longer forms of some pieces, then what can go
// without, and the end is cut only when even that is too long.
class ProgressText {
 public:
  // A piece that stays whatever the width.
  ProgressText& add(std::string text);
  // A piece shown as `shorter` (often "") from the given step of shortening (1 and up) on.
  ProgressText& add(std::string text, int step, std::string shorter = {});

  std::string whole() const;
  // In at most columns - 1 characters (the last column stays free, so that no terminal wraps
  // the line onto a row of its own), never a character in two; 0 columns: whole.
  std::string fitted(int columns) const;

 private:
  struct Piece {
    std::string text;
    int step;  // 0: always as it is
    std::string shorter;
  };
  std::string shortenedBy(int step) const;

  std::vector<Piece> pieces_;
};

// The line as it reads after a run of the single copy: the warm-up or the counted runs with a
// bar, the median so far and the time the runs still to come would take at it, and the copies
// that follow them: "Run 4/10 [######----------] median 68.4 ms, about 1 s left; then 4 copies
// at once".
ProgressText runsText(const RunProgress& progress, int copies_to_come);

// The line after a round of the copies, the time left at the pace of the rounds so far:
// "4 copies at once  Run 3/10 [####------------] about 5 s left".
ProgressText copiesText(const CopiesProgress& progress);

// The line of the whole --invocations job, the pauses to come counted in the time left, each
// invocation to come taken to last as long as those finished did on average:
// "Invocation 3/5 [######----------] about 42 min left", or in a pause
// "Invocation 3/5 starts in 9 min 59 s [######----------], about 42 min left". While the first
// one runs, nothing yet tells how long one takes: "... running for 4 s, at least 40 min left".
ProgressText invocationsText(const InvocationsProgress& progress);

// Whether the stream is a terminal (on Windows a console: the NUL device is a character device
// too, but no console).
bool isTerminal(std::FILE* stream);

// The terminal's width in columns, 0 when the stream is no terminal or does not tell: the
// system's own body (the terminal's size on Linux, the console's window on Windows).
int terminalColumns(std::FILE* stream);

// The measuring mode's progress on standard error while it runs, only when that is a terminal;
// wiped again at the end, so that what follows starts on a clean line. Each line is fitted to the
// terminal's width as it is at that moment, so that a redraw in a narrow terminal, or in one made
// narrower, overwrites the line before it instead of adding one below.
class ProgressLine {
 public:
  // Shown when err is a terminal.
  explicit ProgressLine(std::FILE* err);
  ProgressLine(std::FILE* err, ProgressShown shown);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws the line, fitted, unless it is the one already shown.
  void show(const ProgressText& line);

 private:
  std::FILE* err_;
  bool shown_;
  bool shown_any_ = false;
  std::string last_;  // as drawn, fitted
};

}  // namespace nopeustesti
