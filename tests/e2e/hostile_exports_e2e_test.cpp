// Exports made to break the comparison, given to the real binary as its baseline beside a good
// export: each is refused with one message naming it and exit status 1, or compared with its
// texts shown as text in a terminal and carried as they are in JSON. None ends the program
// with a crash (134 for an uncaught exception, 139 for an exhausted stack).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/terminal_run.h"
#include "support/export_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

constexpr const char* kHole = "(raw)";
// The third sample of the whole run, to be replaced: no other number of the export has its
// digits (the summaries are of 100 to 105 ms).
constexpr const char* kMarkedSampleMs = "102.125";

testing::ExportFixture goodFixture(const std::string& host) {
  testing::ExportFixture fixture =
      testing::machineExport(host, std::nullopt, testing::spreadTimes(100, 1, 6));
  fixture.total_ms->at(2) = 102.125;
  return fixture;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The export with what the fixture holds as "(raw)" written as raw JSON text.
std::string withRaw(const testing::ExportFixture& fixture, const std::string& raw) {
  return replaced(testing::exportJson(fixture), std::string("\"") + kHole + "\"", raw);
}

// The export with a key it does not need, of raw JSON text.
std::string withUnreadKey(const std::string& raw) {
  std::string text = testing::exportJson(goodFixture("vieras"));
  return text.insert(text.find('{') + 1, "\"kommentti\": " + raw + ",");
}

std::string withSample(const std::string& raw) {
  return replaced(testing::exportJson(goodFixture("vieras")), kMarkedSampleMs, raw);
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string listOf(std::size_t count, const std::string& item) {
  std::string list = "[" + item;
  for (std::size_t i = 1; i < count; ++i) list += "," + item;
  return list + "]";
}

testing::ExportFixture withDescription(std::string description) {
  testing::ExportFixture fixture = goodFixture("vieras");
  fixture.description = std::move(description);
  return fixture;
}

struct HostileCase {
  const char* name = "";
  std::string text;                  // the export that is the baseline
  std::vector<std::string> options;  // before the files
  int status = 0;
  std::string error;  // standard error after "nopeustesti: " and the file, "" for none at all
  std::vector<std::string> printed;  // parts of standard output, in order
  std::string jq_filter;             // "" when standard output is not JSON
  std::string file = "vieras.json";  // its name
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kNotAnExport = " is not an export of nopeustesti --measure: ";
const std::string kTooDeep = kNotAnExport + "its lists and objects nest more than 64 deep";

// An export refused with the message after its name.
HostileCase refused(const char* name, std::string text, std::string error) {
  HostileCase c;
  c.name = name;
  c.text = std::move(text);
  c.status = 1;
  c.error = std::move(error);
  return c;
}

// An export compared, with these parts of what is printed.
HostileCase compared(const char* name, std::string text, std::vector<std::string> printed,
                     std::vector<std::string> options = {}, std::string jq_filter = "") {
  HostileCase c;
  c.name = name;
  c.text = std::move(text);
  c.printed = std::move(printed);
  c.options = std::move(options);
  c.jq_filter = std::move(jq_filter);
  return c;
}

// The sample written as a number beyond a double, and the message that names where it starts.
HostileCase sampleTooLarge(const char* name, const std::string& raw) {
  const std::string text = withSample(raw);
  const std::size_t at = text.find(raw);
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + at, '\n');
  const std::size_t column = at - text.rfind('\n', at);
  return refused(name, text,
                 kNotAnExport + "the number at line " + std::to_string(line) + ", column " +
                     std::to_string(column) + " is too large");
}

// An escape sequence that retitles the terminal, then the C1 control sequence introducer
// (U+009B) before "2J", which clears the screen where C1 controls are taken.
const std::string kRetitling =
    "9\033]0;PWNED\a\xc2\x9b"
    "2J";
const std::string kRetitlingShown = "9\\033]0;PWNED\\007\\302\\2332J";

testing::ExportFixture hostileVersionAndBuildType() {
  testing::ExportFixture fixture = goodFixture("vieras");
  fixture.version = kRetitling;
  fixture.build_type = "Debug\033c";  // ESC c resets the terminal
  return fixture;
}

class HostileExportsE2eTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileExportsE2eTest, EndWithAMessageOrAreShownSafely) {
  const HostileCase& c = GetParam();
  testing::TempDir run;
  run.write(c.file, c.text);
  run.write("koti.json", testing::exportJson(goodFixture("koti")));
  std::vector<std::string> arguments{"--compare"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.insert(arguments.end(), {c.file, "koti.json"});
  const Ran ran = runWith(run, arguments, withoutDisplay(run, "program"), "program");
  ASSERT_TRUE(ran.status.has_value()) << "the comparison did not end";
  EXPECT_EQ(*ran.status, c.status) << ran.err;
  EXPECT_EQ(ran.err, c.error.empty() ? "" : "nopeustesti: " + c.file + c.error + "\n");
  if (c.status != 0) {
    EXPECT_EQ(ran.out, "");
  }
  std::size_t from = 0;
  for (const std::string& part : c.printed) {
    const std::size_t at = ran.out.find(part, from);
    ASSERT_NE(at, std::string::npos) << "no \"" << part << "\" after byte " << from << " of\n"
                                     << ran.out;
    from = at + part.size();
  }
  if (c.jq_filter.empty()) {
    // Nothing a terminal acts on: no C0 control but the line ends, no DEL, no C1 control.
    for (std::size_t i = 0; i < ran.out.size(); ++i) {
      const auto byte = static_cast<unsigned char>(ran.out[i]);
      const bool c1 = byte == 0xC2 && i + 1 < ran.out.size() &&
                      static_cast<unsigned char>(ran.out[i + 1]) < 0xA0;
      EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) << "byte " << i << " of\n"
                                                                        << ran.out;
    }
  } else {
    EXPECT_TRUE(jqHolds(run.file("program.out"), c.jq_filter)) << c.jq_filter << "\n" << ran.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, HostileExportsE2eTest,
    ::testing::Values(
        sampleTooLarge("aSampleBeyondADouble", "1e400"),
        sampleTooLarge("aNegativeSampleBeyondADouble", "-1e400"),
        sampleTooLarge("aSampleOfFourHundredDigits", std::string(400, '9')),
        refused("aSampleBelowTheSmallestDouble", withSample("1e-400"),
                kNotAnExport + "total.samples_ms[2] is 0.0, not a positive number of milliseconds"),
        // The description is read; the schema version and the warnings were once written into
        // the message in full, through the library's recursion.
        refused("aDescriptionNestedAHundredThousandDeep",
                withRaw(withDescription(kHole), nested(100000)), kTooDeep),
        refused("anUnreadKeyNestedAHundredThousandDeep", withUnreadKey(nested(100000)), kTooDeep),
        refused("aSchemaVersionNestedAHundredThousandDeep",
                replaced(testing::exportJson(goodFixture("vieras")), "\"schema_version\": 1",
                         "\"schema_version\": " + nested(100000)),
                kTooDeep),
        refused("aWarningNestedAHundredThousandDeep",
                withUnreadKey("0, \"warnings\": [" + nested(100000) + "]"), kTooDeep),
        refused("aVersionOfTenThousandNumbers",
                replaced(testing::exportJson(goodFixture("vieras")), "\"1.1.0\"",
                         listOf(10000, "1")),
                kNotAnExport + "version is a list, not a string"),
        refused("aDescriptionOfTenThousandTexts",
                withRaw(withDescription(kHole), listOf(10000, "\"Kone 7\"")),
                kNotAnExport + "description is a list, not a string or null"),
        refused("aBuildTypeThatIsAnObject",
                replaced(testing::exportJson(goodFixture("vieras")), "\"build_type\": \"Release\"",
                         "\"build_type\": {\"name\": 1}"),
                kNotAnExport + "context.build_type is an object, not a string"),
        compared("controlBytesInTheVersionAndBuildType",
                 testing::exportJson(hostileVersionAndBuildType()),
                 {"Warning: the files come from different versions of nopeustesti (1.1.0, " +
                      kRetitlingShown + ")",
                  "Warning: the files come from different build types (Debug\\033c, Release)"}),
        compared("controlBytesInTheVersionAndBuildTypeAsJson",
                 testing::exportJson(hostileVersionAndBuildType()), {}, {"--json"},
                 ".entries[0].version == \"9\\u001b]0;PWNED\\u0007\\u009b2J\" and "
                 ".entries[0].build_type == \"Debug\\u001bc\" and "
                 "(.warnings[] | select(.code == \"mixed_versions\") | .message | "
                 "contains(\"(1.1.0, 9\\u001b]0;PWNED\\u0007\\u009b2J)\")) and "
                 "(.warnings[] | select(.code == \"mixed_build_types\") | .message | "
                 "contains(\"(Debug\\u001bc, Release)\"))"),
        // The baseline's label in the heading, and its row of each table, whole.
        compared("controlBytesAndANulInTheDescription",
                 testing::exportJson(withDescription(std::string("be\0ta\033[2J\xc2\x85", 11))),
                 {"Speed compared with be\\000ta\\033[2J\\302\\205:",
                  "\nbe\\000ta\\033[2J\\302\\205 ", "1.00               1  (baseline)\n",
                  "Medians in milliseconds", "\nbe\\000ta\\033[2J\\302\\205 ",
                  ")           4  Testisuoritin 3000\n"}),
        [] {
          // Neither host nor description: the label is the file's name.
          HostileCase c = compared("aFileNameThatIsNotUtf8", testing::exportJson(goodFixture("")),
                                   {"Speed compared with vieras\\233\\377.json:"});
          c.file = "vieras\x9b\xff.json";
          return c;
        }()),
    [](const auto& info) { return std::string(info.param.name); });

// Noncharacters are well-formed text; cairo's own check of UTF-8 refused them and with them the
// whole chart. As the baseline's label they are in the title, the axis and the PDF's metadata.
TEST(HostileExportsE2e, NoncharactersInADescriptionAreDrawn) {
  testing::TempDir run;
  run.write("vieras.json",
            testing::exportJson(withDescription("Kone \xef\xbf\xbe\xef\xb7\x90\xf4\x8f\xbf\xbf")));
  run.write("koti.json", testing::exportJson(goodFixture("koti")));
  for (const char* chart : {"kaavio.png", "kaavio.svg", "kaavio.pdf"}) {
    const Ran ran =
        runWith(run, {"--compare", std::string("--plot=") + chart, "vieras.json", "koti.json"},
                withoutDisplay(run, "program"), "program");
    EXPECT_EQ(ran.status, 0) << chart;
    EXPECT_EQ(ran.err, "") << chart;
    EXPECT_TRUE(run.exists(chart)) << chart;
  }
}

// An export too large for the memory the process may have: a message and exit 1, not an
// uncaught std::bad_alloc. The library's destruction of a parsed list allocates as much again,
// and did so in a destructor, just when the memory had run out.
TEST(HostileExportsE2e, AComparisonBeyondTheMemoryLimitEndsWithAMessage) {
#ifdef NOPEUSTESTI_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
  testing::TempDir run;
  // Twelve million samples: 48 MB of text, far more as parsed values.
  std::string samples = "1.5";
  samples.reserve(48u << 20);
  for (int i = 1; i < 12'000'000; ++i) samples += ",1.5";
  run.write("suuri.json",
            replaced(testing::exportJson(goodFixture("suuri")), kMarkedSampleMs, samples));
  run.write("koti.json", testing::exportJson(goodFixture("koti")));
  const Ran ran =
      runWith(run, {"--compare", "suuri.json", "koti.json"}, withoutDisplay(run, "program"),
              "program", {"/bin/sh", "-c", "ulimit -v 150000 && exec \"$@\"", "sh"});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_EQ(ran.err, "nopeustesti: not enough memory to compare the exports\n");
  EXPECT_EQ(ran.out, "");
}

}  // namespace
}  // namespace nopeustesti::e2e
