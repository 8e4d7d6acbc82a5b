// Build-time tool: turns a PSF1 console font with a Unicode table into the C++ source of the
// code page 437 glyph table.
//
//   glyph_table_generator INPUT.psf OUTPUT.cpp [FONT_NAME]
//
// INPUT must already be decompressed. FONT_NAME, if given, is what the generated file's header
// comment names as its source (the input is usually a temporary copy with an uninformative name).
//
// Debian's VGA console fonts lack a few of the PC's graphic symbols (the smileys, card suits, the
// house and the half blocks), so those are drawn here in the shapes of the VGA character ROM.
// Any other code point the font lacks is an error: a wrong glyph on screen is worse than a build
// that stops and says why.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/font.h"
#include "text/cp437.h"

namespace {

using nopeustesti::GlyphRows;

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeSeq = 0x04;
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::uint16_t kTableSeparator = 0xFFFF;
constexpr std::uint16_t kTableSequenceStart = 0xFFFE;
constexpr char32_t kNoBreakSpace = 0x00A0;

struct DrawnGlyph {
  char32_t code_point;
  std::array<std::string_view, 16> rows;  // '#' = pixel set, '.' = clear; leftmost pixel first
};

// Shapes of the VGA character ROM for the code points Debian's VGA fonts leave out.
constexpr DrawnGlyph kDrawnGlyphs[] = {
    {0x263A,  // white smiling face
     {"........", "........", ".######.", "#......#", "#.#..#.#", "#......#", "#......#",
      "#.####.#", "#..##..#", "#......#", "#......#", ".######.", "........", "........",
      "........", "........"}},
    {0x263B,  // black smiling face
     {"........", "........", ".######.", "########", "##.##.##", "########", "########",
      "##....##", "###..###", "########", "########", ".######.", "........", "........",
      "........", "........"}},
    {0x2665,  // heart
     {"........", "........", "........", "........", ".##.##..", "#######.", "#######.",
      "#######.", "#######.", ".#####..", "..###...", "...#....", "........", "........",
      "........", "........"}},
    {0x2663,  // club
     {"........", "........", "........", "...##...", "..####..", "..####..", "###..###",
      "###..###", "###..###", "...##...", "...##...", "..####..", "........", "........",
      "........", "........"}},
    {0x2660,  // spade
     {"........", "........", "........", "...##...", "..####..", ".######.", "########",
      "########", ".######.", "...##...", "...##...", "..####..", "........", "........",
      "........", "........"}},
    {0x25D8,  // inverse bullet
     {"########", "########", "########", "########", "########", "########", "###..###",
      "##....##", "##....##", "###..###", "########", "########", "########", "########",
      "########", "########"}},
    {0x25CB,  // white circle
     {"........", "........", "........", "........", "........", "..####..", ".##..##.",
      ".#....#.", ".#....#.", ".##..##.", "..####..", "........", "........", "........",
      "........", "........"}},
    {0x25D9,  // inverse white circle
     {"########", "########", "########", "########", "########", "##....##", "#..##..#",
      "#.####.#", "#.####.#", "#..##..#", "##....##", "########", "########", "########",
      "########", "########"}},
    {0x2642,  // male sign
     {"........", "........", "...####.", "....###.", "...##.#.", "..##..#.", ".####...",
      "##..##..", "##..##..", "##..##..", "##..##..", ".####...", "........", "........",
      "........", "........"}},
    {0x2640,  // female sign
     {"........", "........", "..####..", ".##..##.", ".##..##.", ".##..##.", ".##..##.",
      "..####..", "...##...", ".######.", "...##...", "...##...", "........", "........",
      "........", "........"}},
    {0x266A,  // eighth note
     {"........", "........", "..######", "..##..##", "..######", "..##....", "..##....",
      "..##....", "..##....", ".###....", "####....", "###.....", "........", "........",
      "........", "........"}},
    {0x266B,  // beamed eighth notes
     {"........", "........", ".#######", ".##...##", ".#######", ".##...##", ".##...##",
      ".##...##", ".##...##", ".##..###", "###..###", "###..##.", "##......", "........",
      "........", "........"}},
    {0x263C,  // sun
     {"........", "........", "........", "...##...", "...##...", "##.##.##", "..####..",
      "###..###", "..####..", "##.##.##", "...##...", "...##...", "........", "........",
      "........", "........"}},
    {0x25BA,  // right-pointing pointer
     {"........", "........", "#.......", "##......", "###.....", "####....", "#####...",
      "#######.", "#####...", "####....", "###.....", "##......", "#.......", "........",
      "........", "........"}},
    {0x25C4,  // left-pointing pointer
     {"........", "........", "......#.", ".....##.", "....###.", "...####.", "..#####.",
      "#######.", "..#####.", "...####.", "....###.", ".....##.", "......#.", "........",
      "........", "........"}},
    {0x2195,  // up down arrow
     {"........", "........", "...##...", "..####..", ".######.", "...##...", "...##...",
      "...##...", ".######.", "..####..", "...##...", "........", "........", "........",
      "........", "........"}},
    {0x25AC,  // black rectangle
     {"........", "........", "........", "........", "........", "........", "........",
      "#######.", "#######.", "#######.", "#######.", "........", "........", "........",
      "........", "........"}},
    {0x21A8,  // up down arrow with base
     {"........", "........", "...##...", "..####..", ".######.", "...##...", "...##...",
      "...##...", ".######.", "..####..", "...##...", ".######.", "........", "........",
      "........", "........"}},
    {0x221F,  // right angle
     {"........", "........", "........", "........", "........", "........", "##......",
      "##......", "##......", "#######.", "........", "........", "........", "........",
      "........", "........"}},
    {0x2194,  // left right arrow
     {"........", "........", "........", "........", "........", "..#..#..", ".##..##.",
      "########", ".##..##.", "..#..#..", "........", "........", "........", "........",
      "........", "........"}},
    {0x2302,  // house
     {"........", "........", "........", "........", "...#....", "..###...", ".##.##..",
      "##...##.", "##...##.", "##...##.", "#######.", "........", "........", "........",
      "........", "........"}},
    {0x2593,  // dark shade
     {"##.###.#", ".###.###", "##.###.#", ".###.###", "##.###.#", ".###.###", "##.###.#",
      ".###.###", "##.###.#", ".###.###", "##.###.#", ".###.###", "##.###.#", ".###.###",
      "##.###.#", ".###.###"}},
    // The half blocks split the cell exactly, so that two of them stacked or side by side tile
    // a cell without a seam or an overlap.
    {0x2584,  // lower half block
     {"........", "........", "........", "........", "........", "........", "........",
      "........", "########", "########", "########", "########", "########", "########",
      "########", "########"}},
    {0x258C,  // left half block
     {"####....", "####....", "####....", "####....", "####....", "####....", "####....",
      "####....", "####....", "####....", "####....", "####....", "####....", "####....",
      "####....", "####...."}},
    {0x2590,  // right half block
     {"....####", "....####", "....####", "....####", "....####", "....####", "....####",
      "....####", "....####", "....####", "....####", "....####", "....####", "....####",
      "....####", "....####"}},
    {0x2580,  // upper half block
     {"########", "########", "########", "########", "########", "########", "########",
      "########", "........", "........", "........", "........", "........", "........",
      "........", "........"}},
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "glyph_table_generator: " << message << '\n';
  std::exit(1);
}

std::string hexCodePoint(char32_t code_point) {
  std::ostringstream text;
  text << "U+" << std::uppercase << std::hex << std::setw(4) << std::setfill('0')
       << static_cast<std::uint32_t>(code_point);
  return text.str();
}

GlyphRows rasterize(const DrawnGlyph& glyph) {
  GlyphRows rows{};
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const std::string_view row = glyph.rows[y];
    if (row.size() != 8) fail("drawn glyph " + hexCodePoint(glyph.code_point) + " is not 8 wide");
    std::uint8_t bits = 0;
    for (const char pixel : row) {
      if (pixel != '#' && pixel != '.') {
        fail("drawn glyph " + hexCodePoint(glyph.code_point) + " has a stray character");
      }
      bits = static_cast<std::uint8_t>((bits << 1) | (pixel == '#' ? 1 : 0));
    }
    rows[y] = bits;
  }
  return rows;
}

struct Font {
  std::vector<GlyphRows> glyphs;
  std::map<char32_t, std::size_t> glyph_of;  // first glyph the Unicode table gives a code point
};

Font readPsf1(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path);
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  if (in.bad()) fail("cannot read " + path);

  if (data.size() < kPsf1HeaderSize || data[0] != kPsf1Magic0 || data[1] != kPsf1Magic1) {
    fail(path + " is not a PSF1 font (decompress it first)");
  }
  const std::uint8_t mode = data[2];
  const std::size_t glyph_height = data[3];
  if (glyph_height != GlyphRows{}.size()) {
    fail(path + " has " + std::to_string(glyph_height) + "-row glyphs; 16 are needed");
  }
  if ((mode & (kPsf1ModeHasTable | kPsf1ModeSeq)) == 0) fail(path + " has no Unicode table");
  const std::size_t glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  const std::size_t table_start = kPsf1HeaderSize + glyph_count * glyph_height;
  if (data.size() < table_start) fail(path + " is truncated in its glyph bitmaps");

  Font font;
  font.glyphs.resize(glyph_count);
  for (std::size_t g = 0; g < glyph_count; ++g) {
    for (std::size_t y = 0; y < glyph_height; ++y) {
      font.glyphs[g][y] = data[kPsf1HeaderSize + g * glyph_height + y];
    }
  }

  // Each glyph's entry: single code points, then optional combining sequences that each start
  // with 0xFFFE, then 0xFFFF. Sequences describe composed characters, which code page 437 does
  // not need.
  std::size_t pos = table_start;
  for (std::size_t g = 0; g < glyph_count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (pos + 2 > data.size())
        fail(path + ": Unicode table ends inside glyph " + std::to_string(g) + "'s entry");
      const auto value = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
      pos += 2;
      if (value == kTableSeparator) break;
      if (value == kTableSequenceStart) {
        in_sequence = true;
      } else if (!in_sequence) {
        font.glyph_of.emplace(value, g);
      }
    }
  }
  return font;
}

bool isBlank(char32_t code_point, std::size_t byte) {
  return byte == 0 || code_point == U' ';
}

void writeTable(const std::string& path, const std::string& font_name,
                const std::array<GlyphRows, 256>& table,
                const std::vector<std::string>& drawn_list) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) fail("cannot create " + path);
  out << "// Generated by tools/glyph_table_generator.cpp from the console font\n// " << font_name
      << "\n// Do not edit: rebuild instead.\n";
  if (!drawn_list.empty()) {
    out << "// Drawn by the generator because the font lacks them:";
    std::size_t column = 200;
    for (const std::string& name : drawn_list) {
      if (column + name.size() + 1 > 100) {
        out << "\n//";
        column = 2;
      }
      out << ' ' << name;
      column += name.size() + 1;
    }
    out << '\n';
  }
  out << "\n#include \"console/font.h\"\n\nnamespace nopeustesti {\n\n"
      << "const std::array<GlyphRows, 256> kCp437Glyphs{{\n";
  out << std::hex << std::setfill('0');
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    out << "    {{";
    for (std::size_t y = 0; y < table[byte].size(); ++y) {
      out << (y == 0 ? "" : ", ") << "0x" << std::setw(2) << static_cast<unsigned>(table[byte][y]);
    }
    out << "}},  // 0x" << std::setw(2) << byte << ' '
        << hexCodePoint(nopeustesti::kCp437ToUnicode[byte]) << '\n';
  }
  out << "}};\n\n}  // namespace nopeustesti\n";
  out.close();
  if (!out) {
    std::remove(path.c_str());
    fail("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: glyph_table_generator INPUT.psf OUTPUT.cpp [FONT_NAME]\n";
    return 1;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  std::string font_name = argc == 4 ? argv[3] : input;
  for (char& c : font_name) {
    if (c == '\n' || c == '\r') c = ' ';  // keep the header comment on its lines
  }

  const Font font = readPsf1(input);

  std::map<char32_t, GlyphRows> drawn;
  for (const DrawnGlyph& glyph : kDrawnGlyphs) drawn.emplace(glyph.code_point, rasterize(glyph));

  std::array<GlyphRows, 256> table{};
  std::vector<std::string> drawn_list;
  std::string missing;
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const char32_t code_point = nopeustesti::kCp437ToUnicode[byte];
    if (isBlank(code_point, byte)) continue;
    if (const auto found = font.glyph_of.find(code_point); found != font.glyph_of.end()) {
      table[byte] = font.glyphs[found->second];
    } else if (const auto own = drawn.find(code_point); own != drawn.end()) {
      table[byte] = own->second;
      drawn_list.push_back(hexCodePoint(code_point));
    } else if (code_point == kNoBreakSpace) {
      continue;  // a no-break space looks like a space
    } else {
      std::ostringstream entry;
      entry << " 0x" << std::hex << std::setw(2) << std::setfill('0') << byte << " ("
            << hexCodePoint(code_point) << ')';
      missing += entry.str();
    }
  }
  if (!missing.empty()) {
    fail(input +
         " has no glyph for these code page 437 bytes, and none is drawn for them:" + missing);
  }

  writeTable(output, font_name, table, drawn_list);
  return 0;
}
