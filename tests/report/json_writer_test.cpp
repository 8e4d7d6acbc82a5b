/*
 * Checks a streaming JSON writer by treating nlohmann's library as the judge. Documents are
 * written through a helper that captures the stream as text, then either compared byte for byte
 * with the library's own dump or parsed back and compared value by value. String escaping is
 * tested apart from the stream, by appending one literal to an empty string.
 */
#include "report/json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

using nlohmann::ordered_json;

// What the writer hands to its stream, read back as text.
template <typename Write>
std::string writtenBy(Write write) {
  char* text = nullptr;
  std::size_t size = 0;
  // open_memstream allocates the buffer and updates both variables only on a flush or close, so
  // they are read after fclose, and the buffer is then the caller's to free.
  std::FILE* out = open_memstream(&text, &size);
  {
    // The inner block ends the writer's life before the stream it writes to is closed.
    JsonWriter json(out);
    write(json);
    json.finish();
  }
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

// The layout that the comparison's reports had when they were dumped from a tree: a document
// with every kind of value but fractions comes out byte for byte as the library lays it out.
TEST(JsonWriter, LaysOutADocumentAsTheLibraryDoes) {
  const std::string written = writtenBy([](JsonWriter& json) {
    json.beginObject();
    json.key("schema_version");
    json.count(1);
    json.key("entries");
    json.beginList();
    json.beginObject();
    json.key("files");
    json.beginList();
    json.string("a.json");
    json.string("b \"x\"\\\n\t\x01.json");
    json.endList();
    json.key("empty_list");
    json.beginList();
    json.endList();
    json.key("empty_object");
    json.beginObject();
    json.endObject();
    json.key("copies");
    json.null();
    json.key("significant");
    json.boolean(false);
    json.key("offset");
    json.integer(-3);
    json.endObject();
    json.endList();
    json.key("warnings");
    json.beginList();
    json.endList();
    json.endObject();
  });
  // ordered_json keeps keys in insertion order, so they must stand here in the order of the
  // writer's calls. The empty values name their kind, array() or object(), because bare braces
  // would not.
  const ordered_json tree = {{"schema_version", 1},
                             {"entries",
                              {{{"files", {"a.json", "b \"x\"\\\n\t\x01.json"}},
                                {"empty_list", ordered_json::array()},
                                {"empty_object", ordered_json::object()},
                                {"copies", nullptr},
                                {"significant", false},
                                {"offset", -3}}}},
                             {"warnings", ordered_json::array()}};
  EXPECT_EQ(written, tree.dump(2) + "\n");
}

TEST(JsonWriter, NumbersReadBackExactlyAndWhatJsonCannotHoldIsNull) {
  // Thirds and 0.1 + 0.2 need up to 17 significant digits to read back as the same double; 5e-324
  // and 1.797...e308 are the ends of its positive range.
  const double values[] = {0.05,   1.0 / 3.0, 1e-300, 1.7976931348623157e308, 5e-324, -0.0,
                           123456, 0.1 + 0.2, 1e21};
  const std::string written = writtenBy([&](JsonWriter& json) {
    json.beginList();
    for (const double value : values) json.number(value);
    json.number(std::numeric_limits<double>::quiet_NaN());
    json.number(-std::numeric_limits<double>::infinity());
    json.optionalNumber(std::nullopt);
    json.optionalNumber(2.5);
    json.endList();
  });
  const ordered_json read = ordered_json::parse(written);
  // Nine values and four extras make 13 elements: indexes 9 to 11 are null and 12 is 2.5. A wrong
  // size stops the test before anything is indexed.
  ASSERT_EQ(read.size(), std::size(values) + 4);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(read[i].get<double>(), values[i]) << i;
  }
  EXPECT_TRUE(read[std::size(values)].is_null());
  EXPECT_TRUE(read[std::size(values) + 1].is_null());
  EXPECT_TRUE(read[std::size(values) + 2].is_null());
  EXPECT_EQ(read[std::size(values) + 3].get<double>(), 2.5);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The literal includes its surrounding quotes.
struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string literal;
};

class JsonWriterText : public ::testing::TestWithParam<Utf8Case> {};

// File names are bytes: what is not UTF-8 becomes U+FFFD, a sequence at a time, and the rest
// is kept as it is.
TEST_P(JsonWriterText, KeepsUtf8AndReplacesWhatIsNot) {
  std::string literal;
  appendJsonString(literal, GetParam().bytes);
  EXPECT_EQ(literal, GetParam().literal);
  // The library's parser rejects malformed UTF-8 and raw control characters, so this checks the
  // result independently of the expected literal.
  EXPECT_TRUE(ordered_json::parse(literal).is_string());
}

const std::string kReplacement = "\xEF\xBF\xBD";

// In these cases each rejected byte yields its own U+FFFD: ED may not be followed by A0, so the
// three bytes of the surrogate give three, and the cut-short E2 82 gives two. The last case passes
// its length, 4, because the text would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterText,
    ::testing::Values(
        Utf8Case{"finnish", "M\xC3\xA4kinen \xE2\x82\xAC \xF0\x9F\x98\x80",
                 "\"M\xC3\xA4kinen \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        Utf8Case{"latin1Byte", "M\xE4kinen", "\"M" + kReplacement + "kinen\""},
        Utf8Case{"overlongSlash", "\xC0\xAF", "\"" + kReplacement + kReplacement + "\""},
        Utf8Case{"surrogate", "\xED\xA0\x80",
                 "\"" + kReplacement + kReplacement + kReplacement + "\""},
        Utf8Case{"aboveUnicode", "\xF4\x90\x80\x80x",
                 "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "x\""},
        Utf8Case{"cutShort", "ab\xE2\x82", "\"ab" + kReplacement + kReplacement + "\""},
        Utf8Case{"deleteAndNul", std::string("a\x7f\0b", 4), "\"a\x7f\\u0000b\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A report larger than the writer's buffer arrives whole and in order.
TEST(JsonWriter, WritesALongDocumentWhole) {
  // The digits of 0 to 49999 alone take 238890 bytes, before separators and indentation.
  constexpr int kItems = 50000;
  const std::string written = writtenBy([](JsonWriter& json) {
    json.beginList();
    for (int i = 0; i < kItems; ++i) json.integer(i);
    json.endList();
  });
  const ordered_json read = ordered_json::parse(written);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kItems));
  // ASSERT stops at the first wrong element, where EXPECT could report thousands.
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(read[static_cast<std::size_t>(i)].get<int>(), i);
}

}  // namespace
}  // namespace nopeustesti::testing
