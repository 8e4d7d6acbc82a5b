// The comparison's charts as a user gets them: drawn by the comparing mode from export files in
// each format, the SVG parsed as XML and shown by a real browser (Debian's chromium, headless),
// and every picture kept in build/e2e-screenshots/ to be looked at.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/compare_mode.h"
#include "compare/comparison_chart.h"
#include "e2e/child_process.h"
#include "e2e/program_in_xvfb.h"
#include "support/captured_output.h"
#include "support/export_file.h"
#include "support/messages_in.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

using namespace std::chrono_literals;
using testing::DecodedPng;
using testing::ExportFixture;
using testing::TempDir;

constexpr const char* kChromium = "/usr/bin/chromium";

// Four machines, the first measured in two invocations: B twice as fast in the arithmetic and
// 1.5 times in the rest, C 0.8 times as fast, D no different.
void writeFleet(const TempDir& dir) {
  using testing::machineExport;
  using testing::spreadTimes;
  dir.write("a1.json", exportJson(machineExport("kone-a", "Työkone 7", spreadTimes(100, 1, 10))));
  // The second invocations three hours after the first: two sittings a machine.
  const std::string later = "2026-12-25T05:40:00Z";
  ExportFixture a2 = machineExport("kone-a", "Työkone 7", spreadTimes(102, 1, 10));
  a2.timestamp = later;
  dir.write("a2.json", exportJson(a2));
  ExportFixture b = machineExport("kone-b", "Uusi työasema", spreadTimes(50, 0.5, 10));
  for (std::size_t k = 1; k < 4; ++k) {
    for (double& time_ms : b.phases_ms[k]) time_ms *= 4.0 / 3;
  }
  b.total_ms.reset();
  // Each machine in two invocations, so that every bar has a verdict.
  ExportFixture c = machineExport("kone-c", "Vanha läppäri", spreadTimes(125, 1.25, 10));
  ExportFixture d = machineExport("kone-d", std::nullopt, spreadTimes(100.5, 1, 10));
  for (const char* invocation : {"1", "2"}) {
    if (invocation[0] == '2') b.timestamp = c.timestamp = d.timestamp = later;
    dir.write(std::string("b") + invocation + ".json", exportJson(b));
    dir.write(std::string("c") + invocation + ".json", exportJson(c));
    dir.write(std::string("d") + invocation + ".json", exportJson(d));
  }
}

// Draws the fleet's chart into the file name under dir; true when the mode says it did.
bool drawFleetChart(const TempDir& dir, const std::string& name) {
  CompareRequest request;
  request.paths = {dir.path()};
  request.plot_path = dir.file(name);
  const testing::CapturedOutput printed = testing::captureOutput(
      [&](std::FILE* out, std::FILE* err) { return runComparison(request, out, err); });
  EXPECT_EQ(printed.err, "");
  return printed.status == 0;
}

void keep(const std::string& from, const std::string& name) {
  std::filesystem::create_directories(artefactDirectory());
  std::filesystem::copy_file(from, artefactDirectory() + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
}

struct Browser {
  std::optional<int> status;
  std::string out;
};

// Headless chromium on a file, with a profile of its own and nothing fetched from the network.
Browser runChromium(const TempDir& dir, std::vector<std::string> arguments,
                    const std::string& file) {
  std::vector<std::string> argv{kChromium,
                                "--headless",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--hide-scrollbars",
                                "--user-data-dir=" + dir.file("profile")};
  // Its sandbox refuses to start as root.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back("file://" + file);
  ChildOptions options;
  options.stdout_path = dir.file("chromium.out");
  options.stderr_path = dir.file("chromium.err");
  ChildProcess chromium(argv, options);
  Browser browser;
  browser.status = chromium.waitForExit(90s);
  browser.out = readWholeFile(dir.file("chromium.out"));
  return browser;
}

bool near(const std::uint8_t* pixel, ChartColour colour) {
  return std::abs(pixel[0] - colour.r) <= 4 && std::abs(pixel[1] - colour.g) <= 4 &&
         std::abs(pixel[2] - colour.b) <= 4;
}

int pixelsOf(const DecodedPng& png, ChartColour colour) {
  int count = 0;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) count += near(png.at(x, y), colour);
  }
  return count;
}

class ComparisonChartE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kChromium, X_OK) != 0) FAIL() << kChromium << " is missing: run scripts/setup.sh";
    writeFleet(fleet_);
  }
  TempDir fleet_;
  TempDir work_;
};

TEST_F(ComparisonChartE2e, TheSvgIsXmlThatABrowserShowsAsThePng) {
  ASSERT_TRUE(drawFleetChart(fleet_, "vertailu.svg"));
  ASSERT_TRUE(drawFleetChart(fleet_, "vertailu.png"));
  keep(fleet_.file("vertailu.svg"), "vertailu.svg");
  keep(fleet_.file("vertailu.png"), "vertailu.png");

  // The browser's XML parser: a fault would give a document with a <parsererror> in it.
  const Browser dom = runChromium(work_, {"--dump-dom"}, fleet_.file("vertailu.svg"));
  ASSERT_EQ(dom.status, 0);
  EXPECT_EQ(dom.out.rfind("<svg", 0), 0u) << dom.out.substr(0, 300);
  EXPECT_EQ(dom.out.find("parsererror"), std::string::npos) << dom.out.substr(0, 600);
  // Its texts are the browser's text, to be searched, selected and read aloud.
  EXPECT_NE(dom.out.find("<title>Speed compared with Työkone 7, "), std::string::npos);
  EXPECT_NE(dom.out.find(">Uusi työasema</text>"), std::string::npos) << dom.out.substr(0, 2000);

  // Four entries: 224 + 4 rows of 36 pixels.
  const int height_px = chartHeightPx(4);
  ASSERT_EQ(height_px, 368);
  const std::string shot = work_.file("vertailu-chromium.png");
  const Browser shown = runChromium(
      work_, {"--screenshot=" + shot, "--window-size=1400," + std::to_string(height_px)},
      fleet_.file("vertailu.svg"));
  ASSERT_EQ(shown.status, 0);
  keep(shot, "vertailu-svg-in-chromium.png");
  const std::optional<DecodedPng> in_browser = testing::decodePng(readWholeFile(shot));
  const std::optional<DecodedPng> drawn = testing::decodePng(fleet_.read("vertailu.png"));
  ASSERT_TRUE(in_browser && drawn);
  EXPECT_EQ(in_browser->width, 1400);
  EXPECT_EQ(in_browser->height, height_px);
  // The same bars as cairo's own PNG, give or take the edges of the bars and of the lines over
  // them, which each smooths its own way (the hatching most of all).
  for (const ChartColour colour : {kBaselineBar, kFasterBar, kSlowerBar}) {
    const int browser_pixels = pixelsOf(*in_browser, colour);
    const int png_pixels = pixelsOf(*drawn, colour);
    EXPECT_GT(png_pixels, 1000);
    EXPECT_NEAR(browser_pixels, png_pixels, png_pixels * 0.05)
        << "colour " << int{colour.r} << "," << int{colour.g} << "," << int{colour.b};
  }
  EXPECT_GT(pixelsOf(*in_browser, kNotSignificantBar), 1000);
}

TEST_F(ComparisonChartE2e, ThePdfIsOnePageOfTheChart) {
  ASSERT_TRUE(drawFleetChart(fleet_, "vertailu.pdf"));
  keep(fleet_.file("vertailu.pdf"), "vertailu.pdf");
  const std::string pdf = fleet_.read("vertailu.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // 1400 by 368 pixels at 96 to the inch.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 1050 276 ]"), std::string::npos);
  // One page object ("/Type /Pages" is the list of them).
  const std::size_t page = pdf.find("/Type /Page ");
  EXPECT_NE(page, std::string::npos);
  EXPECT_EQ(pdf.find("/Type /Page ", page + 1), std::string::npos);
}

TEST_F(ComparisonChartE2e, TheChartSpeaksTheUsersLanguage) {
  const testing::MessagesIn finnish("fi_FI.UTF-8");
  ASSERT_TRUE(drawFleetChart(fleet_, "vertailu-fi.svg"));
  ASSERT_TRUE(drawFleetChart(fleet_, "vertailu-fi.png"));
  keep(fleet_.file("vertailu-fi.png"), "vertailu-fi.png");
  const std::string shot = work_.file("vertailu-fi-chromium.png");
  ASSERT_EQ(runChromium(work_, {"--screenshot=" + shot, "--window-size=1400,368"},
                        fleet_.file("vertailu-fi.svg"))
                .status,
            0);
  keep(shot, "vertailu-fi-svg-in-chromium.png");
  EXPECT_NE(fleet_.read("vertailu-fi.svg").find("<title>Nopeus verrattuna"), std::string::npos);
  // Cairo draws the PDF's texts as glyph outlines; its title, in UTF-16 as hexadecimal digits,
  // says in which language: "Nopeus verrattuna".
  ASSERT_TRUE(drawFleetChart(fleet_, "vertailu-fi.pdf"));
  EXPECT_NE(fleet_.read("vertailu-fi.pdf")
                .find("/Title <FEFF004E006F007000650075007300200076006500720072006100740074007500"
                      "6E0061"),
            std::string::npos);
}

TEST_F(ComparisonChartE2e, AFleetOfThreeHundredStaysLegible) {
  TempDir fleet;
  fleet.write("kone000.json", exportJson(testing::machineExport("kone000", std::nullopt,
                                                                testing::spreadTimes(100, 1, 10))));
  for (int k = 1; k < 300; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "kone%03d", k);
    fleet.write(std::string(name) + ".json",
                exportJson(testing::machineExport(
                    name, std::nullopt, testing::spreadTimes(60 + (k * 37) % 90, 1, 10))));
  }
  CompareRequest request;
  request.paths = {fleet.path()};
  request.sort = CompareSort::Total;
  request.plot_path = fleet.file("parvi.png");
  const testing::CapturedOutput printed = testing::captureOutput(
      [&](std::FILE* out, std::FILE* err) { return runComparison(request, out, err); });
  ASSERT_EQ(printed.status, 0) << printed.err;
  keep(fleet.file("parvi.png"), "parvi.png");
  const std::optional<DecodedPng> png = testing::decodePng(fleet.read("parvi.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->height, chartHeightPx(300));
  EXPECT_GT(pixelsOf(*png, kFasterBar), 0);
  EXPECT_GT(pixelsOf(*png, kSlowerBar), 0);
}

}  // namespace
}  // namespace nopeustesti::e2e
