// Two real programs with one results folder, as two machines on a shared folder: both save at
// the same moment, and both records are in the file.
#include <string>

#include "e2e/program_in_xvfb.h"
#include "support/expected_screens.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

constexpr auto kRunTimeout = 90s;
constexpr auto kScreenTimeout = 20s;
std::string showsText(const Framebuffer& fb, int row, int column, std::string_view text) {
  return textMismatch(fb, row, column, text, 10);
}

// From the welcome screen through a run to the description entry, with the description typed.
void typeDescription(ProgramInXvfb& app, const std::string& name, const std::string& utf8,
                     const std::string& shown) {
  app.waitForScreen(name + "-welcome", [](const Framebuffer& fb) {
    if (std::string p = showsText(fb, 3, 15, testing::kWelcomeGreeting); !p.empty()) {
      return p;
    }
    return textMismatch(fb, testing::kMainMenuFirstRow, testing::kMainMenuColumn,
                        testing::kMainMenuItems[0], 14);
  });
  app.x().pressKey("Return");
  app.waitForScreen(
      name + "-results",
      [](const Framebuffer& fb) { return showsText(fb, 10, 5, testing::kSaveQuestion); },
      kRunTimeout);
  app.x().typeText("k" + utf8);
  app.waitForScreen(
      name + "-entry", [&](const Framebuffer& fb) { return textMismatch(fb, 14, 10, shown, 14); },
      kScreenTimeout);
}

TEST(SharedFolderE2eTest, TwoProgramsSavingAtTheSameMomentBothLand) {
  testing::TempDir shared;
  // Large enough that a save takes a while, so that the two overlap.
  shared.write("vekaro42.dat", testing::numberedRecords(1, 20000) + "\r\n");
  ProgramInXvfb::Options options;
  options.working_directory = shared.path();
  ProgramInXvfb first(options);
  ProgramInXvfb second(options);

  typeDescription(first, "first", "Ensimm\xc3\xa4inen", "Ensimm\x84inen");
  typeDescription(second, "second", "Toinen", "Toinen");
  first.x().pressKey("Return");
  second.x().pressKey("Return");
  for (ProgramInXvfb* app : {&first, &second}) {
    app->waitForScreen(
        app == &first ? "first-saved" : "second-saved",
        [](const Framebuffer& fb) { return showsText(fb, 16, 15, testing::kSavedMessage); },
        kScreenTimeout);
  }

  const testing::ReadBack back = testing::readBack(shared.path());
  ASSERT_TRUE(back.endMarkerFound) << back.failure;
  EXPECT_EQ(back.descriptions.size(), 20002u);
  int found = 0;
  for (const std::string& description : back.descriptions) {
    if (description == "Ensimm\x84inen" || description == "Toinen") ++found;
  }
  EXPECT_EQ(found, 2);
  EXPECT_FALSE(shared.exists("valiaik.tmp"));
}

}  // namespace
}  // namespace nopeustesti::e2e
