// The measuring mode's two reports, whole, from three fixed runs and a warm-up. Every figure
// below was worked out by hand from the readings:
//   run 1: phases 90, 3, 2, 1 ms, whole run 96 ms
//   run 2: phases 100, 4, 2.5, 1 ms, whole run 107.5 ms
//   run 3: phases 95, 3.5, 2, 1.2 ms, whole run 101.7 ms (the median run)
// Medians 95, 3.5, 2, 1 and 101.7; the median absolute deviations 5, 0.5, 0, 0 and 5.7, so the
// spreads are 5.26 %, 14.29 %, 0 %, 0 % and 5.60 %, and phases 1 and 2 are warned of.
#include <csignal>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "measure/measurement.h"
#include "measure/measurement_reports.h"
#include "support/captured_output.h"
#include "support/measured_runs.h"
#include "support/messages_in.h"

namespace nopeustesti::testing {
namespace {

// The tests feed fixed readings through measurementOf to get one known Measurement, have the
// report writers print it, and compare the captured output with literals worked out by hand. Here
// the warm-up and the counted runs go in as separate lists, and the flag sets both the build
// type's name and whether the program counts as optimised. A test that needs other texts or a
// cut-short run changes its own copy before writing it. The language is a state the reports share:
// a MessagesIn object turns them Finnish, so whatever must come out in English is made before one
// is declared.
Measurement fixedMeasurement(bool optimised) {
  MachineContext context;
  context.processor = "Testisuoritin 3000";
  context.processors = 4;
  context.kernel = "Linux 6.1.0";
  // A load of 0.5 on four processors is well under half of them, so no high_load warning joins the
  // expected lists.
  context.load_average = 0.5;
  context.version = "1.1.0";
  context.build_type = optimised ? "Release" : "Debug";
  context.optimised = optimised;
  // The warm-up's phases add up to 110 + 4 + 3 + 3 = 120 ms, the figure the reports show apart
  // from the counted runs. Only the last run is given classic figures, four phases and a whole,
  // because it is the median run, whose classic times the reports show. If the median moved to
  // another run, the line of the results screen's times would no longer match.
  return measurementOf(context, {runOfPhases({110, 4, 3, 3})},
                       {runOfPhases({90, 3, 2, 1}), runOfPhases({100, 4, 2.5, 1}),
                        runOfPhases({95, 3.5, 2, 1.2}, {0.09f, 0, 0, 0, 0.1f})});
}

// The writer prints to a stdio stream, so the call is wrapped in captureOutput and what reached
// its output stream comes back as one string. The error stream is left unnamed because the writer
// is not given it.
std::string textOf(const Measurement& measurement) {
  return captureOutput([&](std::FILE* out, std::FILE*) {
           writeMeasurementText(measurement, out);
           return 0;
         })
      .out;
}

// Works as textOf does, but for the JSON writer, so a test can hold the two reports of the same
// measurement against each other.
std::string jsonOf(const Measurement& measurement) {
  return captureOutput([&](std::FILE* out, std::FILE*) {
           writeMeasurementJson(measurement, out);
           return 0;
         })
      .out;
}

// A description from the command line and the names the system gives reach the terminal
// escaped, in the text and in the Markdown (which --export-markdown=- prints), so that none of
// them can clear the screen or retitle the terminal; the JSON carries them as they are.
TEST(MeasurementReports, TextsOfTheCommandLineAndTheSystemReachTheTerminalEscaped) {
  Measurement measurement = fixedMeasurement(true);
  // ESC [2J clears a terminal's screen, and the byte 0x9b is the one-byte form of ESC [. It stands
  // last in the literal, as a hexadecimal escape would take in any hex digits that followed it.
  measurement.description = "Kone \033[2J\x9b";
  // ESC ]0; starts a sequence that sets the terminal's title, and the BEL byte, octal 007, ends
  // it.
  measurement.context.host = "isanta\033]0;x\007";
  // A bare carriage return would send the cursor back to the start of the line and let the rest
  // overwrite what stands there.
  measurement.context.kernel = "Linux\r6.1";
  const std::string markdown = captureOutput([&](std::FILE* out, std::FILE*) {
                                 writeMeasurementMarkdown(measurement, out);
                                 return 0;
                               }).out;
  for (const std::string& report : {textOf(measurement), markdown}) {
    EXPECT_EQ(report.find('\033'), std::string::npos) << report;
    EXPECT_EQ(report.find('\r'), std::string::npos) << report;
    EXPECT_EQ(report.find('\x9b'), std::string::npos) << report;
  }
  // A control byte is shown as a backslash and three octal digits: ESC becomes \033, and 0x9b,
  // which is 155 or octal 233, becomes \233.
  EXPECT_NE(textOf(measurement).find("Description: Kone \\033[2J\\233\n"), std::string::npos)
      << textOf(measurement);
  // Markdown takes a backslash as an escape of its own, so the report doubles it: the literal's
  // four backslashes stand for two in the output.
  EXPECT_NE(markdown.find("Kone \\\\033[2J"), std::string::npos) << markdown;
  EXPECT_NE(jsonOf(measurement).find("\"description\": \"Kone \\u001b[2J"), std::string::npos);
}

TEST(MeasurementReports, TheMedianRunIsTheOneWithTheMedianWholeTime) {
  const Measurement measurement = fixedMeasurement(true);
  // The index counts from zero over the counted runs alone: of 96, 107.5 and 101.7 ms the middle
  // value is the third run's, at index 2.
  EXPECT_EQ(measurement.median_run, 2u);
  // The classic total is the 0.1 given with that run, not a figure derived from its 101.7 ms.
  EXPECT_FLOAT_EQ(measurement.medianRun().classic.total(), 0.1f);
}

TEST(MeasurementReports, TheTextGivesEveryFigureTheContextAndTheWarnings) {
  // The whole run's row has its own median, 101.700, which is not the sum of the phases' medians,
  // 95 + 3.5 + 2 + 1 = 101.5. Phase 3 reaches 2.500 and still spreads by 0.00 %, because two of
  // its three readings equal the median. The Debug build adds the last warning.
  EXPECT_EQ(textOf(fixedMeasurement(false)),
            "nopeustesti 1.1.0: 3 runs (and 1 warm-up run that was not counted), times in "
            "milliseconds\n"
            "\n"
            "                                  median       lowest      highest    spread\n"
            "Phase 1: Calculations             95.000       90.000      100.000    5.26 %\n"
            "Phase 2: Graphics drawing          3.500        3.000        4.000   14.29 %\n"
            "Phase 3: Program execution         2.000        2.000        2.500    0.00 %\n"
            "Phase 4: Text writing              1.000        1.000        1.200    0.00 %\n"
            "Whole run                        101.700       96.000      107.500    5.60 %\n"
            "Warm-up run, whole run           120.000\n"
            "\n"
            "The results screen's times (median run): .09 0 0 0, whole run .1\n"
            "\n"
            "Processor: Testisuoritin 3000 (4)\n"
            "Operating system: Linux 6.1.0\n"
            "Program: 1.1.0, build Debug\n"
            "Load average at the start: 0.50\n"
            "Warning: Phase 1 spreads by 5.26 % (over 5 %) [phase_spread]\n"
            "Warning: Phase 2 spreads by 14.29 % (over 5 %) [phase_spread]\n"
            "Warning: The whole run spreads by 5.60 % (over 5 %) [total_spread]\n"
            "Warning: 3 counted runs are too few for an interval of the median: it takes at least "
            "6 [few_samples]\n"
            "Warning: The program was not built optimised: its times are not comparable "
            "[unoptimised_build]\n");
}

// In Finnish the report is the one the program has always printed, and a single run is "1 ajo".
TEST(MeasurementReports, InFinnishTheTextIsTheFinnishReport) {
  // Declared before the first report is written and kept to the end of the test, so the single run
  // further down is reported in Finnish too.
  const MessagesIn finnish("fi_FI.UTF-8");
  EXPECT_EQ(textOf(fixedMeasurement(false)),
            "nopeustesti 1.1.0: 3 ajoa (ja 1 l\u00e4mmittelyajo, jota ei laskettu), ajat "
            "millisekunteina\n"
            "\n"
            "                               mediaani       pienin       suurin   hajonta\n"
            "Vaihe 1: Laskutoimituksia        95.000       90.000      100.000    5.26 %\n"
            "Vaihe 2: Grafiikanpiirto          3.500        3.000        4.000   14.29 %\n"
            "Vaihe 3: Ohjelmansuoritus         2.000        2.000        2.500    0.00 %\n"
            "Vaihe 4: Tekstinkirjoitus         1.000        1.000        1.200    0.00 %\n"
            "Koko testi                      101.700       96.000      107.500    5.60 %\n"
            "L\u00e4mmittelyajo, koko testi       120.000\n"
            "\n"
            "Tulosn\u00e4yt\u00f6n ajat (mediaaniajo): .09 0 0 0, koko testi .1\n"
            "\n"
            "Suoritin: Testisuoritin 3000 (4 kpl)\n"
            "K\u00e4ytt\u00f6j\u00e4rjestelm\u00e4: Linux 6.1.0\n"
            "Ohjelma: 1.1.0, k\u00e4\u00e4nn\u00f6s Debug\n"
            "Kuormituskeskiarvo alussa: 0.50\n"
            "Varoitus: Vaiheen 1 hajonta on 5.26 % (yli 5 %) [phase_spread]\n"
            "Varoitus: Vaiheen 2 hajonta on 14.29 % (yli 5 %) [phase_spread]\n"
            "Varoitus: Koko testin hajonta on 5.60 % (yli 5 %) [total_spread]\n"
            "Varoitus: 3 varsinaista ajoa on liian v\u00e4h\u00e4n mediaanin "
            "luottamusv\u00e4lille: siihen tarvitaan v\u00e4hint\u00e4\u00e4n 6 [few_samples]\n"
            "Varoitus: Ohjelmaa ei ole k\u00e4\u00e4nnetty optimoituna: ajat eiv\u00e4t ole "
            "vertailukelpoisia [unoptimised_build]\n");
  // An empty context has no version, which leaves the space before the colon in the heading, and
  // without a warm-up the bracketed part of the heading is gone.
  const std::string single = textOf(measurementOf({}, {}, {runOfPhases({1, 2, 3, 4})}));
  EXPECT_EQ(single.substr(0, single.find('\n')), "nopeustesti : 1 ajo, ajat millisekunteina");
}

// A measurement cut short says what cut it short, in the text and the Markdown alike: Ctrl-C for
// SIGINT, as the user sends it, and the signal's name for the others.
TEST(MeasurementReports, ACutShortMeasurementNamesWhatCutItShort) {
#ifdef _WIN32
  // Windows has no SIGHUP: closing the console is noted as 1, the number it has on Linux.
  constexpr int SIGHUP = 1;
#endif
  struct Case {
    int signal;
    std::string line;
  };
  for (const Case& c :
       {Case{SIGINT, "Cut short by Ctrl-C: the figures are those of the runs finished."},
        Case{SIGTERM, "Cut short by SIGTERM: the figures are those of the runs finished."},
        Case{SIGHUP, "Cut short by SIGHUP: the figures are those of the runs finished."}}) {
    Measurement measurement = fixedMeasurement(true);
    // The two fields are set on a finished measurement, so the runs and figures stay the fixed
    // ones and just the notice is added.
    measurement.cut_short = true;
    measurement.cut_short_by = c.signal;
    const std::string text = textOf(measurement);
    // The notice must be the second line of the text. One character more than its length is taken,
    // so that the newline is compared as well and nothing may follow on the same line.
    EXPECT_EQ(text.substr(text.find('\n') + 1, c.line.size() + 1), c.line + "\n") << text;
    const std::string markdown = captureOutput([&](std::FILE* out, std::FILE*) {
                                   writeMeasurementMarkdown(measurement, out);
                                   return 0;
                                 }).out;
    // Blank lines on both sides make the notice a paragraph of its own in the Markdown.
    EXPECT_NE(markdown.find("\n\n" + c.line + "\n\n"), std::string::npos) << markdown;
  }
  // Declared after the loop, as the cases above expect the English wording.
  const MessagesIn finnish("fi_FI.UTF-8");
  Measurement measurement = fixedMeasurement(true);
  measurement.cut_short = true;
  measurement.cut_short_by = SIGTERM;
  EXPECT_NE(textOf(measurement)
                .find("Keskeytetty signaalilla SIGTERM: luvut ovat valmiiksi "
                      "ehtineiden ajojen.\n"),
            std::string::npos);
}

// Every figure as worked out above; the means and sample standard deviations by hand too: phase
// 1 mean 95 and deviation sqrt((25 + 25 + 0) / 2) = 5; phase 3 mean 6.5 / 3 = 2.166667 and
// sqrt((1/36 + 1/9 + 1/36) / 2) = 0.288675; the whole run mean 305.2 / 3 = 101.733333. Three
// runs have no interval of the median.
TEST(MeasurementReports, TheJsonKeepsEveryCountedRun) {
  // Samples stand in the order the runs were made, 90, 100, 95, not sorted. Readings the context
  // lacks are null instead of zero. The whole run's spread is 5.7 / 101.7 = 5.6047 %, written here
  // as 5.605 and in the warning as 5.60: each is rounded from the full value, not one from the
  // other.
  EXPECT_EQ(
      jsonOf(fixedMeasurement(true)),
      "{\n"
      "  \"schema_version\": 1,\n"
      "  \"version\": \"1.1.0\",\n"
      "  \"timestamp\": \"\",\n"
      "  \"host\": \"\",\n"
      "  \"description\": null,\n"
      "  \"runs\": 3,\n"
      "  \"warmup_runs\": 1,\n"
      "  \"warmup_total_ms\": [120.000000],\n"
      "  \"warmup\": {\"total_ms\": 120.000000, \"phases_ms\": [110.000000, 4.000000, 3.000000, "
      "3.000000]},\n"
      "  \"context\": {\"processor\": \"Testisuoritin 3000\", \"processors\": 4, "
      "\"allowed_processors\": null, \"frequency_mhz\": "
      "null, \"governor\": null, \"kernel\": \"Linux 6.1.0\", \"load_average\": 0.50, "
      "\"build_type\": \"Release\", \"optimised\": true, \"duration_s\": 0.000},\n"
      "  \"phases\": [\n"
      "    {\"phase\": 1, \"name\": \"Phase 1: Calculations\", \"median_ms\": 95.000000, "
      "\"min_ms\": 90.000000, \"max_ms\": 100.000000, \"mean_ms\": 95.000000, \"stddev_ms\": "
      "5.000000, \"ci_low_ms\": null, \"ci_high_ms\": null, \"spread_pct\": 5.263, "
      "\"samples_ms\": [90.000000, 100.000000, 95.000000]},\n"
      "    {\"phase\": 2, \"name\": \"Phase 2: Graphics drawing\", \"median_ms\": 3.500000, "
      "\"min_ms\": 3.000000, \"max_ms\": 4.000000, \"mean_ms\": 3.500000, \"stddev_ms\": 0.500000, "
      "\"ci_low_ms\": null, \"ci_high_ms\": null, \"spread_pct\": 14.286, \"samples_ms\": "
      "[3.000000, 4.000000, 3.500000]},\n"
      "    {\"phase\": 3, \"name\": \"Phase 3: Program execution\", \"median_ms\": 2.000000, "
      "\"min_ms\": 2.000000, \"max_ms\": 2.500000, \"mean_ms\": 2.166667, \"stddev_ms\": 0.288675, "
      "\"ci_low_ms\": null, \"ci_high_ms\": null, \"spread_pct\": 0.000, \"samples_ms\": "
      "[2.000000, 2.500000, 2.000000]},\n"
      "    {\"phase\": 4, \"name\": \"Phase 4: Text writing\", \"median_ms\": 1.000000, "
      "\"min_ms\": 1.000000, \"max_ms\": 1.200000, \"mean_ms\": 1.066667, \"stddev_ms\": 0.115470, "
      "\"ci_low_ms\": null, \"ci_high_ms\": null, \"spread_pct\": 0.000, \"samples_ms\": "
      "[1.000000, 1.000000, 1.200000]}\n"
      "  ],\n"
      "  \"total\": {\"name\": \"Whole run\", \"median_ms\": 101.700000, \"min_ms\": 96.000000, "
      "\"max_ms\": 107.500000, \"mean_ms\": 101.733333, \"stddev_ms\": 5.750072, \"ci_low_ms\": "
      "null, \"ci_high_ms\": null, \"spread_pct\": 5.605, \"samples_ms\": [96.000000, 107.500000, "
      "101.700000]},\n"
      "  \"classic\": {\"phase1\": 0.09, \"phase2\": 0, \"phase3\": 0, \"phase4\": 0, \"total\": "
      "0.1},\n"
      "  \"warnings\": [{\"code\": \"phase_spread\", \"message\": \"Phase 1 spreads by 5.26 % "
      "(over "
      "5 %)\"}, {\"code\": \"phase_spread\", \"message\": \"Phase 2 spreads by 14.29 % (over 5 "
      "%)\"}, {\"code\": \"total_spread\", \"message\": \"The whole run spreads by 5.60 % (over 5 "
      "%)\"}, {\"code\": \"few_samples\", \"message\": \"3 counted runs are too few for an "
      "interval "
      "of the median: it takes at least 6\"}],\n"
      "  \"cut_short\": false\n"
      "}\n");
}

// In Finnish only the names and the warnings' messages change: the keys and every number stay.
TEST(MeasurementReports, InFinnishTheJsonDiffersOnlyInNamesAndMessages) {
  // The English report is made first, while no Finnish messages are in force, and then turned into
  // the expected Finnish one by replacing texts. Whatever is not in the table must therefore be
  // the same in both languages.
  std::string expected = jsonOf(fixedMeasurement(true));
  // The name of the whole run is matched with its quotation marks, so that it is replaced as a
  // complete JSON value.
  const std::pair<const char*, const char*> translated[] = {
      {"Phase 1: Calculations", "Vaihe 1: Laskutoimituksia"},
      {"Phase 2: Graphics drawing", "Vaihe 2: Grafiikanpiirto"},
      {"Phase 3: Program execution", "Vaihe 3: Ohjelmansuoritus"},
      {"Phase 4: Text writing", "Vaihe 4: Tekstinkirjoitus"},
      {"\"Whole run\"", "\"Koko testi\""},
      {"Phase 1 spreads by 5.26 % (over 5 %)", "Vaiheen 1 hajonta on 5.26 % (yli 5 %)"},
      {"Phase 2 spreads by 14.29 % (over 5 %)", "Vaiheen 2 hajonta on 14.29 % (yli 5 %)"},
      {"The whole run spreads by 5.60 % (over 5 %)", "Koko testin hajonta on 5.60 % (yli 5 %)"},
      {"3 counted runs are too few for an interval of the median: it takes at least 6",
       "3 varsinaista ajoa on liian v\u00e4h\u00e4n mediaanin luottamusv\u00e4lille: siihen "
       "tarvitaan v\u00e4hint\u00e4\u00e4n 6"}};
  for (const auto& [english, finnish] : translated) {
    const std::size_t at = expected.find(english);
    // This has to stop the test instead of just noting a failure: replace throws std::out_of_range
    // when given npos as its position.
    ASSERT_NE(at, std::string::npos) << english;
    // The length replaced is the English text's, and the Finnish one may be longer or shorter.
    // Later positions shift, which is why each text is looked up afresh in the changed string.
    expected.replace(at, std::string(english).size(), finnish);
  }
  const MessagesIn finnish("fi_FI.UTF-8");
  EXPECT_EQ(jsonOf(fixedMeasurement(true)), expected);
}

// A single run has no warm-up, and its one run is the median run.
TEST(MeasurementReports, ASingleRunHasNoWarmUp) {
  const Measurement measurement = measurementOf({}, {}, {runOfPhases({1, 2, 3, 4})});
  // With one counted run there is nothing to choose between, and index 0 is the median.
  EXPECT_EQ(measurement.median_run, 0u);
  const std::string json = jsonOf(measurement);
  // A missing warm-up is written as null, not as an object of zeros, so a reader of the JSON can
  // tell it from a measured time.
  EXPECT_NE(json.find("\"warmup\": null"), std::string::npos) << json;
  const std::string text = textOf(measurement);
  EXPECT_EQ(text.find("l\u00e4mmittely"), std::string::npos) << text;
}

}  // namespace
}  // namespace nopeustesti::testing
