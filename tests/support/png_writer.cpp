/*
 * Writes PNG files without a compression library: the pixel rows get a filter byte each, are
 * wrapped in a zlib stream of uncompressed blocks and go out in chunks with a CRC.
 * encodeIndexedPng and encodeRgbPng both end in encode, which checks the sizes and puts the chunks
 * in order. Image data that does not fit is thrown as std::invalid_argument, whereas a failed
 * write comes back as false from writeFile.
 */
#include "support/png_writer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace nopeustesti::testing {

namespace {

// Entry n is what the eight bits of n leave after the division, lowest bit first, so that crc32
// needs one lookup a byte. The constant is the CRC-32 polynomial with its bits reversed, to suit
// the right shift. For n = 128, seven shifts give 1 and the eighth step gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// The largest payload of one stored deflate block.
constexpr std::size_t kMaxStoredBlock = 65535;

// Highest byte first, as PNG numbers and the Adler-32 are stored: 13 becomes 0, 0, 0, 13.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The array of five characters makes the compiler refuse a type that is not four letters long; the
// closing NUL is not written.
void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::span<const std::uint8_t> data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // An index rather than an iterator, since the inserts below may reallocate out.
  const std::size_t type_start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the chunk type and data, not the length.
  appendBigEndian(out, crc32(std::span{out}.subspan(type_start)));
}

// A zlib stream of stored blocks: header, blocks of at most 65535 bytes, Adler-32.
std::vector<std::uint8_t> zlibStored(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  // Five header bytes for each full block; the 16 cover the last block's header, the two bytes in
  // front and the four of the checksum.
  out.reserve(data.size() + data.size() / kMaxStoredBlock * 5 + 16);
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31
  std::size_t offset = 0;
  // The body runs at least once, so that empty data still gets a final block of length 0, without
  // which the stream would not end.
  do {
    // 100000 bytes become blocks of 65535 and 34465, and only the second is marked as last.
    const std::size_t length = std::min(kMaxStoredBlock, data.size() - offset);
    const bool last = offset + length == data.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    // The length is repeated with its bits inverted, low byte first again, for the decoder to
    // check: 5 is stored as 05 00 FA FF.
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
               data.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < data.size());
  // The checksum is of the data before wrapping and, unlike the block lengths, has its high byte
  // first.
  appendBigEndian(out, adler32(data));
  return out;
}

// Rows with filter type 0 (none) in front of each.
std::vector<std::uint8_t> filteredRows(int height_px, std::size_t row_bytes,
                                       std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> rows;
  // One more byte a row: a 2 by 2 RGB image has 6 bytes a row and comes to 14.
  rows.reserve(static_cast<std::size_t>(height_px) * (row_bytes + 1));
  for (int y = 0; y < height_px; ++y) {
    rows.push_back(0);
    // Stays within pixels because encode has compared their size with the image's beforehand.
    const auto row = pixels.subspan(static_cast<std::size_t>(y) * row_bytes, row_bytes);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  return rows;
}

std::vector<std::uint8_t> encode(int width_px, int height_px, std::uint8_t colour_type,
                                 std::size_t bytes_per_pixel, std::span<const std::uint8_t> pixels,
                                 std::span<const Rgb> palette) {
  // Has to come before the casts below, where a negative size would turn into a huge one.
  if (width_px <= 0 || height_px <= 0) throw std::invalid_argument("empty PNG image");
  const std::size_t row_bytes = static_cast<std::size_t>(width_px) * bytes_per_pixel;
  if (pixels.size() != row_bytes * static_cast<std::size_t>(height_px)) {
    throw std::invalid_argument("PNG pixel data does not match the image size");
  }

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(width_px));
  appendBigEndian(header, static_cast<std::uint32_t>(height_px));
  header.insert(header.end(),
                {8, colour_type, 0, 0, 0});  // depth, type, deflate, filter, no interlace
  appendChunk(png, "IHDR", header);
  // An RGB image passes no palette and gets no PLTE chunk; for an indexed one it must stand before
  // IDAT.
  if (!palette.empty()) {
    std::vector<std::uint8_t> entries;
    for (const Rgb& c : palette) entries.insert(entries.end(), {c.r, c.g, c.b});
    appendChunk(png, "PLTE", entries);
  }
  appendChunk(png, "IDAT", zlibStored(filteredRows(height_px, row_bytes, pixels)));
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  // CRC-32 starts from all ones and is inverted at the end, so that no bytes at all give 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// a is 1 plus the sum of the bytes, and b is the sum of the values a takes. The remainder at each
// step keeps both below 65521, so each fits its 16 bits. A single byte 5 gives a = 6 and b = 6,
// thus 0x00060006.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : bytes) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

std::vector<std::uint8_t> encodeIndexedPng(int width_px, int height_px,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb> palette) {
  if (palette.empty() || palette.size() > 256) {
    throw std::invalid_argument("a PNG palette has 1 to 256 entries");
  }
  // Only here can a bad index be caught, since encode compares sizes alone. With 16 entries, 15 is
  // the highest allowed.
  for (const std::uint8_t index : indices) {
    if (index >= palette.size()) throw std::invalid_argument("PNG pixel beyond the palette");
  }
  // Colour type 3 is a palette image with one byte a pixel.
  return encode(width_px, height_px, 3, 1, indices, palette);
}

std::vector<std::uint8_t> encodeRgbPng(int width_px, int height_px,
                                       std::span<const std::uint8_t> rgb) {
  // Colour type 2 is plain RGB with three bytes a pixel and no palette.
  return encode(width_px, height_px, 2, 3, rgb, {});
}

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path{path}.parent_path();
  // A bare file name has no parent to create. The error code keeps this call from throwing; if the
  // folder is still missing, the open below fails and the result is false.
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The flush comes before the state is read, so a failed open, write or flush shows in this one
  // result.
  return static_cast<bool>(out.flush());
}

bool writeFramebufferPng(const std::string& path, const Framebuffer& framebuffer) {
  // The framebuffer's pixels are colour numbers, so they serve unchanged as indexes into kPalette.
  return writeFile(path,
                   encodeIndexedPng(kScreenWidthPx, kScreenHeightPx, framebuffer.pixels, kPalette));
}

bool writeRgbPng(const std::string& path, int width_px, int height_px,
                 std::span<const std::uint8_t> rgb) {
  return writeFile(path, encodeRgbPng(width_px, height_px, rgb));
}

}  // namespace nopeustesti::testing
