/*
 * Checks descriptionFromCommandLine against a table of UTF-8 inputs. Each row holds either the
 * code page 437 bytes expected back or the reason for a refusal, and the one parameterised test
 * runs once per row. A refusal must also carry the usage exit status.
 */
#include "run_data/description_rule.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/messages_in.h"

namespace nopeustesti::testing {
namespace {

struct DescriptionCase {
  const char* name;
  std::string utf8;
  // Holds no value when the text must be refused; only then is why compared.
  std::optional<std::string> cp437;
  const char* why = "";  // the reason it is refused for
};

constexpr const char* kNotInCodePage =
    "it holds a character that code page 437 lacks, or a control character";
constexpr const char* kLength = "it must be 1 to 20 characters long";
constexpr const char* kEntryRefuses =
    "it must not hold , . : ; or characters the description entry does not take";

void PrintTo(const DescriptionCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandLineDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(CommandLineDescription, IsTakenAsTheEntryWouldTakeIt) {
  const MessagesIn english("C");
  const Result<std::string> taken = descriptionFromCommandLine(GetParam().utf8);
  // Ends the test on a mismatch, because cp437 may be dereferenced below only if it holds a value.
  ASSERT_EQ(taken.ok(), GetParam().cp437.has_value());
  if (taken) {
    EXPECT_EQ(*taken, *GetParam().cp437);
  } else {
    EXPECT_EQ(taken.message(), GetParam().why);
    EXPECT_EQ(taken.exitStatus(), kExitUsage);
  }
}

// The lengths lie on both sides of the limits: 20 characters pass, 21 and 0 do not. Each two-byte
// Finnish letter becomes one byte, so \xc3\xb6 gives \x94. The box-drawing character is in code
// page 437, so its refusal comes from the entry's rule instead.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CommandLineDescription,
    ::testing::Values(
        DescriptionCase{"plain", "Kone 1", "Kone 1"},
        DescriptionCase{"finnishLetters", "P\xc3\xb6yt\xc3\xa4kone", "P\x94yt\x84kone"},
        DescriptionCase{"twentyCharacters", std::string(20, 'x'), std::string(20, 'x')},
        DescriptionCase{"blanksOnly", "   ", "   "},
        DescriptionCase{"tooLong", std::string(21, 'x'), std::nullopt, kLength},
        DescriptionCase{"empty", "", std::nullopt, kLength},
        DescriptionCase{"comma", "a,b", std::nullopt, kEntryRefuses},
        DescriptionCase{"point", "v1.0", std::nullopt, kEntryRefuses},
        DescriptionCase{"colon", "a:b", std::nullopt, kEntryRefuses},
        DescriptionCase{"semicolon", "a;b", std::nullopt, kEntryRefuses},
        DescriptionCase{"notInTheCodePage", "\xe2\x82\xac", std::nullopt, kNotInCodePage},
        DescriptionCase{"boxDrawingTheEntryRefuses", "\xe2\x94\x80", std::nullopt, kEntryRefuses},
        DescriptionCase{"controlCharacter", "a\tb", std::nullopt, kNotInCodePage},
        DescriptionCase{"malformedUtf8", "a\xc3", std::nullopt, kNotInCodePage}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
