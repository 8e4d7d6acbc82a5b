#include "console/console.h"

#include <cstring>
#include <utility>

#include "console/font.h"
#include "text/number_format.h"

namespace nopeustesti {

namespace {

// For every glyph row byte, the eight pixels as bytes of 0xFF (ink) or 0x00, leftmost first in
// memory, so that a cell row is one AND and one 8-byte store.
constexpr std::array<std::uint64_t, 256> makeInkMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::uint64_t mask = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      // Bit 0x80 is the leftmost pixel and goes into the lowest byte, which a little-endian
      // machine stores first: 0x80 gives 0xFF, and 0x01 gives 0xFF shifted left by 56.
      if (bits & (0x80 >> pixel)) mask |= std::uint64_t{0xFF} << (8 * pixel);
    }
    masks[bits] = mask;
  }
  return masks;
}
constexpr std::array<std::uint64_t, 256> kInkMasks = makeInkMasks();

constexpr int kScrollRegionHeightPx = kScrollRegionBottomRow * kCellHeightPx;

}  // namespace

Console::Console(Platform& platform) : platform_(platform) {}

void Console::enterGraphicsMode() {
  // A repeated call leaves the picture, colour and cursor as they are.
  if (graphics_mode_) return;
  graphics_mode_ = true;
  framebuffer_.pixels.fill(0);
  current_colour_ = kDefaultColour;
  cursor_row_ = 1;
  cursor_column_ = 1;
  markChanged();
}

// Unlike enterGraphicsMode, this keeps the current colour.
void Console::clearScreen() {
  framebuffer_.pixels.fill(0);
  cursor_row_ = 1;
  cursor_column_ = 1;
  markChanged();
}

void Console::throwInvalidArgument() {
  throw Failure(FailureKind::InvalidArgument);
}

void Console::printText(std::string_view text, LineEnd line_end) {
  writeItem(text, line_end);
}

void Console::printNumber(float value, LineEnd line_end) {
  writeItem(defaultNumberForm(value).view(), line_end);
}

void Console::printUsingAnyPicture(std::string_view picture, float value) {
  // Unlike the other two, a picture is written where the cursor stands, without wrapping first.
  writeBytes(pictureForm(picture, value).view());
  lineEnd();
}

// "###" for a value from 0 to below 999.5, as pictureForm writes it. Adding 0.5 in double is
// exact for such a single, so the cut rounds a true half up and nothing else.
void Console::printFigure(float value) {
  // 9.5 becomes 10 and is written as " 10"; 7.4 becomes 7 with two leading blanks. The caller's
  // limit of 999.5 keeps the result within three digits.
  const auto figure = static_cast<unsigned>(static_cast<double>(value) + 0.5);
  const char text[3] = {figure >= 100 ? static_cast<char>('0' + figure / 100) : ' ',
                        figure >= 10 ? static_cast<char>('0' + figure / 10 % 10) : ' ',
                        static_cast<char>('0' + figure % 10)};
  writeBytes(std::string_view(text, 3));
  lineEnd();
}

void Console::writeItem(std::string_view text, LineEnd line_end) {
  const int columns_left = kTextColumns - cursor_column_ + 1;
  // An item that does not fit in the rest of the row starts on the next one: with 3 columns left,
  // 4 characters move down whole. At column 1 a line end would gain nothing, so a longer text is
  // left for writeBytes to split.
  if (cursor_column_ != 1 && static_cast<int>(text.size()) > columns_left) lineEnd();
  writeBytes(text);
  if (line_end == LineEnd::Yes) lineEnd();
}

void Console::writeBytes(std::string_view text) {
  if (text.empty()) return;
  markChanged();
  // The multiplication copies the colour into all eight bytes: 14 becomes 0x0E0E0E0E0E0E0E0E.
  const std::uint64_t ink = 0x0101010101010101ull * static_cast<std::uint8_t>(current_colour_);
  std::size_t at = 0;
  while (at < text.size()) {
    // Wrapping waits for the next character. After a full row the cursor rests at kTextColumns +
    // 1, so a line end that follows moves down one row, not two, and a full bottom row does not
    // scroll early.
    if (cursor_column_ > kTextColumns) lineEnd();
    // The cells that fit on this row go side by side; the cursor moves once for all of them.
    const auto room = static_cast<std::size_t>(kTextColumns - cursor_column_ + 1);
    const std::size_t count = text.size() - at < room ? text.size() - at : room;
    std::uint8_t* cell =
        framebuffer_.row((cursor_row_ - 1) * kCellHeightPx) + (cursor_column_ - 1) * kCellWidthPx;
    for (std::size_t k = 0; k < count; ++k, cell += kCellWidthPx) {
      std::uint8_t* pixel = cell;
      for (const std::uint8_t bits : kCp437Glyphs[static_cast<std::uint8_t>(text[at + k])]) {
        // Pixels without ink become 0, so a character replaces everything that stood in its cell.
        const std::uint64_t row = kInkMasks[bits] & ink;
        std::memcpy(pixel, &row, sizeof row);
        pixel += kScreenWidthPx;
      }
    }
    cursor_column_ += static_cast<int>(count);
    at += count;
  }
}

void Console::lineEnd() {
  cursor_column_ = 1;
  // The comparison also catches the row below the region: a line end there scrolls the region and
  // puts the cursor back on row 29.
  if (cursor_row_ >= kScrollRegionBottomRow) {
    scrollUp();
    cursor_row_ = kScrollRegionBottomRow;
  } else {
    ++cursor_row_;
  }
}

void Console::scrollUp() {
  // Rows 2 to 29 move up one text row; row 29 becomes blank; row 30 stays as it is.
  std::uint8_t* top = framebuffer_.row(0);
  // Source and target overlap, which memmove allows and memcpy does not.
  std::memmove(top, framebuffer_.row(kCellHeightPx),
               static_cast<std::size_t>(kScrollRegionHeightPx - kCellHeightPx) * kScreenWidthPx);
  std::memset(framebuffer_.row(kScrollRegionHeightPx - kCellHeightPx), 0,
              static_cast<std::size_t>(kCellHeightPx) * kScreenWidthPx);
  markChanged();
}

void Console::setPixel(float x, float y) {
  // The namespace is needed, since the member of the same name hides the free function.
  nopeustesti::setPixel(framebuffer_, wholeNumber(x), wholeNumber(y),
                        static_cast<std::uint8_t>(current_colour_));
  markChanged();
}

void Console::drawLine(float x1, float y1, float x2, float y2) {
  drawLine(x1, y1, x2, y2, current_colour_);
}
void Console::drawLine(float x1, float y1, float x2, float y2, int colour) {
  // A colour outside 0 to 15 throws while the arguments are evaluated, before any pixel is stored.
  nopeustesti::drawLine(framebuffer_, wholeNumber(x1), wholeNumber(y1), wholeNumber(x2),
                        wholeNumber(y2), colourArgument(colour));
  markChanged();
}

void Console::drawBox(float x1, float y1, float x2, float y2) {
  drawBox(x1, y1, x2, y2, current_colour_);
}
void Console::drawBox(float x1, float y1, float x2, float y2, int colour) {
  nopeustesti::drawBox(framebuffer_, wholeNumber(x1), wholeNumber(y1), wholeNumber(x2),
                       wholeNumber(y2), colourArgument(colour));
  markChanged();
}

void Console::fillBox(float x1, float y1, float x2, float y2) {
  fillBox(x1, y1, x2, y2, current_colour_);
}
void Console::fillBox(float x1, float y1, float x2, float y2, int colour) {
  nopeustesti::fillBox(framebuffer_, wholeNumber(x1), wholeNumber(y1), wholeNumber(x2),
                       wholeNumber(y2), colourArgument(colour));
  markChanged();
}

void Console::drawCircle(float cx, float cy, float radius) {
  drawCircle(cx, cy, radius, current_colour_);
}
void Console::drawCircle(float cx, float cy, float radius, int colour) {
  const int whole_radius = wholeNumber(radius);
  // The sign is tested after rounding, so a radius of -0.4 counts as 0 and is accepted.
  if (whole_radius < 0) throw Failure(FailureKind::InvalidArgument);
  nopeustesti::drawCircle(framebuffer_, wholeNumber(cx), wholeNumber(cy), whole_radius,
                          colourArgument(colour));
  markChanged();
}

std::string Console::pollKey() {
  // Outside a key wait the program polls only from inside a run.
  if (frame_changed_ && platform_.show(framebuffer_, ShowWhen::DuringWork)) {
    frame_changed_ = false;
  }
  std::string key = platform_.nextKey();
  // Tested after the key is fetched, so a request to end wins over that key, and the exception
  // also leaves waitKey's loop.
  if (platform_.quitRequested()) throw ProgramEndRequested{};
  return key;
}

std::string Console::waitKey() {
  for (;;) {
    std::string key = pollKey();
    if (!key.empty()) return key;
    // Reached only when no key is queued: keys typed ahead are returned without this step, and the
    // latest picture is offered before the program goes idle.
    showNow();
    platform_.waitForInput();
  }
}

void Console::showNow() {
  if (frame_changed_ && platform_.show(framebuffer_, ShowWhen::Now)) frame_changed_ = false;
}

float Console::secondsSinceMidnight() {
  const TimeOfDay t = platform_.timeOfDay();
  // Counts in whole hundredths first, so that only the final steps round: 1:02:03.45 gives 372345,
  // then 3723.45.
  const Extended hundredths =
      ((static_cast<Extended>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
  return static_cast<float>(hundredths / 100);
}

}  // namespace nopeustesti
