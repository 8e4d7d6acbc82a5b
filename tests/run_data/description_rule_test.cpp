/*
 * Checks which UTF-8 texts descriptionFromCommandLine accepts and the code page 437 bytes it
 * returns for them. One parameterized body runs over a table of cases, comparing the result and
 * then the reason text.
 */
#include "run_data/description_rule.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

struct DescriptionCase {
  const char* name;
  std::string utf8;
  // Nullopt means the text must be refused. Otherwise these are the exact bytes: ö is C3 B6 in
  // utf8 but the single byte 94 here.
  std::optional<std::string> cp437;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DescriptionCase.
void PrintTo(const DescriptionCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandLineDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(CommandLineDescription, IsTakenAsTheEntryWouldTakeIt) {
  std::string why;
  const std::optional<std::string> taken = descriptionFromCommandLine(GetParam().utf8, &why);
  EXPECT_EQ(taken, GetParam().cp437);
  // A refusal must give a reason, and an accepted text must leave it empty.
  EXPECT_EQ(why.empty(), taken.has_value());
}

// Lengths 20 and 21 pin the limit from both sides. Case names become test names, so keep them
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CommandLineDescription,
    ::testing::Values(
        DescriptionCase{"plain", "Kone 1", "Kone 1"},
        DescriptionCase{"finnishLetters", "P\xc3\xb6yt\xc3\xa4kone", "P\x94yt\x84kone"},
        DescriptionCase{"twentyCharacters", std::string(20, 'x'), std::string(20, 'x')},
        DescriptionCase{"blanksOnly", "   ", "   "},
        DescriptionCase{"tooLong", std::string(21, 'x'), std::nullopt},
        DescriptionCase{"empty", "", std::nullopt}, DescriptionCase{"comma", "a,b", std::nullopt},
        DescriptionCase{"point", "v1.0", std::nullopt},
        DescriptionCase{"colon", "a:b", std::nullopt},
        DescriptionCase{"semicolon", "a;b", std::nullopt},
        DescriptionCase{"notInTheCodePage", "\xe2\x82\xac", std::nullopt},
        DescriptionCase{"boxDrawingTheEntryRefuses", "\xe2\x94\x80", std::nullopt},
        DescriptionCase{"controlCharacter", "a\tb", std::nullopt},
        DescriptionCase{"malformedUtf8", "a\xc3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nopeustesti::testing
