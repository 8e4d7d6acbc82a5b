/*
 * Asks the terminal driver about the stream; a failed size query gives 0, which
 * ProgressText::fitted takes as no limit.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "measure/progress_line.h"

namespace nopeustesti {

bool isTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

int terminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace nopeustesti
