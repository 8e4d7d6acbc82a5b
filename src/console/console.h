#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/drawing.h"
#include "console/framebuffer.h"
#include "console/numeric.h"
#include "console/platform.h"
#include "console/random_sequence.h"
#include "text/failure.h"

namespace nopeustesti {

enum class LineEnd : bool { No, Yes };

// Thrown by pollKey once the user has asked the program to end (the window was closed); the
// program loop ends the program as its quit item does.
struct ProgramEndRequested {};

inline constexpr int kScrollRegionBottomRow = 29;
inline constexpr int kDefaultColour = 15;

// The one console of the program: display, text grid, keys, clock and random sequence (the
// files are the program state's, beside it). Everything the screens draw goes into memory; the
// platform only shows it.
class Console {
 public:
  explicit Console(Platform& platform);

  // Text screen.
  void enterGraphicsMode();
  void clearScreen();
  void setColor(int colour) { current_colour_ = colourArgument(colour); }
  void locate(int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) throwInvalidArgument();
    cursor_row_ = row;
    cursor_column_ = column;
  }
  void printText(std::string_view text, LineEnd line_end);
  void printNumber(float value, LineEnd line_end);
  void printUsing(std::string_view picture, float value) {
    // Inline, the picture of the call site folds away: the progress figure, "###" with a value
    // that fits it, goes to the short path.
    if (picture == "###" && value >= 0 && value < 999.5f) {
      printFigure(value);
    } else {
      printUsingAnyPicture(picture, value);
    }
  }

  // Drawing; coordinates are rounded to whole pixels, ties to even. Without a colour the
  // current colour is used.
  void setPixel(float x, float y);
  void drawLine(float x1, float y1, float x2, float y2);
  void drawLine(float x1, float y1, float x2, float y2, int colour);
  void drawBox(float x1, float y1, float x2, float y2);
  void drawBox(float x1, float y1, float x2, float y2, int colour);
  void fillBox(float x1, float y1, float x2, float y2);
  void fillBox(float x1, float y1, float x2, float y2, int colour);
  void drawCircle(float cx, float cy, float radius);
  void drawCircle(float cx, float cy, float radius, int colour);

  // Keyboard: one queued key or "" at once. A poll may show the screen if a frame is due.
  std::string pollKey();
  // Polls until a key comes, showing the screen first and idling between empty polls.
  std::string waitKey();

  // Seconds since local midnight, as a single.
  float secondsSinceMidnight();
  float nextRandom() { return random_.next(); }
  // The form with an argument: a positive argument makes no difference to the draw.
  float nextRandom(float /*positive*/) { return random_.next(); }
  const RandomSequence& randomSequence() const { return random_; }

  const Framebuffer& framebuffer() const { return framebuffer_; }
  int cursorRow() const { return cursor_row_; }
  int cursorColumn() const { return cursor_column_; }
  int currentColour() const { return current_colour_; }

  // Shows the screen now if it changed since it was last shown.
  void showNow();

 private:
  void writeBytes(std::string_view text);
  void writeItem(std::string_view text, LineEnd line_end);
  void lineEnd();
  void scrollUp();
  static std::uint8_t colourArgument(int colour) {
    if (colour < 0 || colour > 15) throwInvalidArgument();
    return static_cast<std::uint8_t>(colour);
  }
  [[noreturn]] static void throwInvalidArgument();
  void printUsingAnyPicture(std::string_view picture, float value);
  void printFigure(float value);
  void markChanged() { frame_changed_ = true; }

  Platform& platform_;
  Framebuffer framebuffer_;
  RandomSequence random_;
  bool graphics_mode_ = false;
  bool frame_changed_ = true;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int current_colour_ = kDefaultColour;
};

}  // namespace nopeustesti
