// The reader under the comparison's exports checks every byte as a JSON library does, and tells
// the same byte for a fault: a table of texts, and every one-byte change, insertion and cut of a
// few, each read by both and compared. (Where they part, the reader is the stricter: a NUL
// after the value, which the library takes for the end of the text.)
#include "report/json_cursor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

constexpr std::size_t kDeepest = 8;

// What the library makes of a text: nothing wrong, or the fault and its byte, told as the
// reader tells them (the depth refused as the first too many opens).
class LibraryVerdict final : public nlohmann::json::json_sax_t {
 public:
  std::optional<JsonFault> fault;
  std::size_t open = 0;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return opened(); }
  bool start_array(std::size_t) override { return opened(); }
  bool end_object() override { return --open, true; }
  bool end_array() override { return --open, true; }
  bool key(string_t&) override { return true; }
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::json::exception& error) override {
    constexpr int kNumberOverflow = 406;
    if (error.id == kNumberOverflow) {
      fault = JsonFault{JsonFault::Problem::NumberTooLarge,
                        position - std::min(position, last_token.size())};
    } else {
      fault = JsonFault{JsonFault::Problem::Syntax, position > 0 ? position - 1 : 0};
    }
    return false;
  }

 private:
  bool opened() {
    if (open == kDeepest) {
      fault = JsonFault{JsonFault::Problem::TooDeep, 0};
      return false;
    }
    ++open;
    return true;
  }
};

std::optional<JsonFault> libraryFault(const std::string& text) {
  LibraryVerdict verdict;
  nlohmann::json::sax_parse(text, &verdict);
  return verdict.fault;
}

std::optional<JsonFault> readerFault(const std::string& text) {
  try {
    JsonCursor cursor(text, kDeepest);
    cursor.skip();
    cursor.finish();
    return std::nullopt;
  } catch (const JsonFault& fault) {
    return fault;
  }
}

std::string described(const std::optional<JsonFault>& fault) {
  if (!fault) return "read";
  const char* kinds[] = {"syntax", "number too large", "too deep"};
  std::string text = kinds[static_cast<int>(fault->problem)];
  if (fault->problem != JsonFault::Problem::TooDeep) text += " at " + std::to_string(fault->offset);
  return text;
}

::testing::AssertionResult readAlike(const std::string& text) {
  std::optional<JsonFault> library = libraryFault(text);
  const std::optional<JsonFault> reader = readerFault(text);
  if (library && library->problem == JsonFault::Problem::TooDeep) library->offset = 0;
  std::optional<JsonFault> compared = reader;
  if (compared && compared->problem == JsonFault::Problem::TooDeep) compared->offset = 0;
  // The library takes a NUL for the end of the text, and reads nothing after it: the reader
  // reads every byte, and a NUL after the value is a fault there.
  if (!library && text.find('\0') != std::string::npos) {
    library = JsonFault{JsonFault::Problem::Syntax, text.find('\0')};
  }
  if (described(library) == described(compared)) return ::testing::AssertionSuccess();
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : "\\x" + std::to_string(byte);
  }
  return ::testing::AssertionFailure()
         << "\"" << shown << "\": the library says " << described(library) << ", the reader "
         << described(compared);
}

const char* const kTexts[] = {
    R"({"schema_version": 2, "host": "kone\u00e4\ud83d\ude00\n", "n": [-0.5e+3, 0, 1E-2, 17],)"
    R"( "x": {"a": [true, false, null, {}], "b": []}, "t": "\"\\\/\b\f\r\t"})",
    "[\"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\xed\x9f\xbf\xf4\x8f\xbf\xbf\", -12, 1.5]",
    "\xef\xbb\xbf{\"a\": 1}",
    "  [ 1 , [ [ [ 2 ] ] ] , \"x\" ]  \r\n",
    "[1e400, 2]",
    "[-1e309]",
    "123456789012345678901234567890",
    "[18446744073709551615, 18446744073709551616, -9223372036854775809]",
    "[[[[[[[[]]]]]]]]",
    "[[[[[[[[[]]]]]]]]]",
    "[0.1e-400, 5e-324]",
    "\"\\ud800\\u0041\"",
    "\"\\udc00\"",
    "\"\\ud800x\"",
    "{\"a\" 1}",
    "{\"a\": 1,}",
    "[1, 2,]",
    "[01]",
    "[-]",
    "[1.]",
    "[1e+]",
    "[.5]",
    "[tru]",
    "[nul, 1]",
    "{1: 2}",
    "{\"a\": 1 \"b\": 2}",
    "[1 true]",
    "[\"a\" \"bcd\"]",
    "vekaro42.dat\r\n",
    "",
    "   ",
    "{} {}",
    "\xef\xbb{}",
    "\xef{}",
    "[\"\xe0\x80\xaf\", \"\xed\xa0\x80\", \"\xf4\x90\x80\x80\", \"\xc0\xaf\"]",
};

TEST(JsonCursor, FaultsAtTheBytesAJsonLibraryNames) {
  for (const char* text : kTexts) EXPECT_TRUE(readAlike(text));
}

TEST(JsonCursor, EveryChangeOfAByteAndEveryCutIsReadAlike) {
  const std::string bytes = std::string("\"\\{}[],:0-+.eEtfnux \t\n", 23) + '\0' +
                            "\x1f\x7f\x80\xbf\xc3\xe0\xed\xef\xf0\xf4\xff";
  for (const char* seed : {kTexts[0], kTexts[1], kTexts[3], kTexts[7]}) {
    const std::string text = seed;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      EXPECT_TRUE(readAlike(text.substr(0, at)));
      for (const char byte : bytes) {
        if (at < text.size()) {
          std::string changed = text;
          changed[at] = byte;
          EXPECT_TRUE(readAlike(changed));
        }
        std::string inserted = text;
        inserted.insert(at, 1, byte);
        EXPECT_TRUE(readAlike(inserted));
      }
    }
  }
}

// Numbers far below the smallest double read as 0 on any library; below the smallest normal
// one too, whether its conversion gives a value or ERANGE; the rest as they are written.
TEST(JsonCursor, ReadsNumbersAtTheEdgesOfADoubleTheSameWhateverTheLibrary) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"1e-400", 0.0},
               {"-1e-400", -0.0},
               {"5e-324", 0.0},
               {"2.2250738585072e-308", 0.0},
               {"2.2250738585072014e-308", DBL_MIN},
               {"1.7976931348623157e308", DBL_MAX},
               {"0.000000000000000000000000000000001e-300", 0.0},
               {"86400000", 86400000.0},
               {"0.000001", 1e-6},
               {"-0", 0.0}};
  for (const auto& c : cases) {
    JsonCursor cursor(c.text, kDeepest);
    ASSERT_EQ(cursor.next(), JsonKind::Number) << c.text;
    const JsonNumber number = cursor.number();
    EXPECT_EQ(number.value, c.value) << c.text;
    EXPECT_EQ(std::signbit(number.value), std::signbit(c.value)) << c.text;
  }
  for (const char* too_large : {"1e309", "-1.8e308", "1e99999999999999999999999"}) {
    JsonCursor cursor(too_large, kDeepest);
    ASSERT_EQ(cursor.next(), JsonKind::Number);
    try {
      cursor.number();
      ADD_FAILURE() << too_large << " read";
    } catch (const JsonFault& fault) {
      EXPECT_EQ(fault.problem, JsonFault::Problem::NumberTooLarge) << too_large;
      EXPECT_EQ(fault.offset, 0u);
    }
  }
}

// The quick conversion of short decimals gives the nearest double, as the library's does.
TEST(JsonCursor, ReadsEveryDecimalAsTheNearestDouble) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> magnitude(-9, 9);
  const char* forms[] = {"%.6f", "%.3f", "%.1f", "%.15g", "%.17g", "%.0f", "%.12f"};
  for (int i = 0; i < 200000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, forms[i % 7],
                  (i % 2 ? -1 : 1) * std::pow(10.0, magnitude(random)));
    JsonCursor cursor(text, kDeepest);
    ASSERT_EQ(cursor.next(), JsonKind::Number) << text;
    const double expected = std::strtod(text, nullptr);
    ASSERT_EQ(cursor.number().value, std::fabs(expected) < DBL_MIN ? 0.0 : expected) << text;
  }
}

TEST(JsonCursor, DecodesItsStringsEscapesAndAll) {
  JsonCursor cursor(R"("a\u00e4\ud83d\ude00\n\"\/b")", kDeepest);
  std::string text;
  ASSERT_EQ(cursor.next(), JsonKind::String);
  cursor.string(text);
  EXPECT_EQ(text, "a\xc3\xa4\xf0\x9f\x98\x80\n\"/b");
}

}  // namespace
}  // namespace nopeustesti::testing
