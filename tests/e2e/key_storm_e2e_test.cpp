// A storm of random real key presses through the window of the real program: it must never
// crash, every screen it shows while the keys rain down must be one of its own, it must still
// answer afterwards and end cleanly, and the results file it leaves must read back whole.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_in_xvfb.h"
#include "files/files.h"
#include "support/expected_screens.h"
#include "support/screen_reader.h"
#include "text/failure.h"

namespace nopeustesti::e2e {
namespace {

using testing::readText;
using testing::textColour;
using testing::trimmedRow;

constexpr unsigned kSeed = 4242;
constexpr int kStormKeys = 3000;
constexpr int kKeysPerLook = 200;
// With the key spacing of the harness the storm takes about half a minute; the limit keeps the
// whole test near a minute on a slow or busy machine.
constexpr auto kStormTimeLimit = 45s;
constexpr int kMaxKeysToEnd = 40;

constexpr std::string_view kResultsFile = "vekaro42.dat";
constexpr std::string_view kTemporaryFile = "valiaik.tmp";

// What the storm types. Typed groups go through typeText (Shift where the keyboard needs it,
// spare key codes for "ä" and "ö"); the others are key names for pressKey. Left out on purpose:
// Alt+Enter, the window's own fullscreen key; Num_Lock and Caps_Lock, which would change what
// the keys after them mean; and every other modifier combination, which a window-manager-less
// Xvfb could take for a server or window shortcut.
struct KeyGroup {
  int weight;
  bool typed;
  std::vector<std::string> keys;
};

std::vector<std::string> eachCharacter(std::string_view ascii) {
  std::vector<std::string> keys;
  for (const char c : ascii) keys.emplace_back(1, c);
  return keys;
}

const std::vector<KeyGroup>& keyGroups() {
  static const std::vector<KeyGroup> groups{
      {14, true, eachCharacter("abcdefghijklmnopqrstuvwxyz")},
      {4, true, eachCharacter("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
      // The answers of the save question, so that the storm reaches the description often.
      {4, true, eachCharacter("kKeE")},
      {5, true, eachCharacter("0123456789")},
      // The menus' own digits.
      {4, true, eachCharacter("123")},
      // Refused by the description entry.
      {4, true, eachCharacter(",.:;")},
      // A double quote or an apostrophe at the start of a description must not upset the file.
      {3, true, eachCharacter("!\"#$%&'()*+-/<=>?@[\\]^_`{|}~")},
      {3, true, {"\xC3\xA4", "\xC3\xB6", "\xC3\x84", "\xC3\x96"}},  // ä ö Ä Ö
      {4, true, {" "}},
      {9, false, {"Return"}},
      {1, false, {"KP_Enter"}},
      {2, false, {"Escape"}},
      {5, false, {"BackSpace"}},
      {2, false, {"Tab"}},
      {8, false, {"Up", "Down"}},
      {3, false, {"KP_Up", "KP_Down"}},
      {3, false, {"Left", "Right", "KP_Left", "KP_Right"}},
      {4,
       false,
       {"Home", "End", "Prior", "Next", "Insert", "Delete", "KP_Home", "KP_End", "KP_Prior",
        "KP_Next", "KP_Insert", "KP_Delete"}},
      {4, false, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}},
  };
  return groups;
}

// The text for a failure message: code page 437 bytes above 127 as \xNN.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

// The screens the program can be caught waiting on, or running a phase.
enum class Screen {
  MainMenu,
  Phase,
  SaveQuestion,
  DescriptionEntry,
  SavedMessage,
  TableScrolling,
  RestartMenu,
};

const char* screenName(Screen screen) {
  switch (screen) {
    case Screen::MainMenu:
      return "main menu";
    case Screen::Phase:
      return "phase";
    case Screen::SaveQuestion:
      return "save question";
    case Screen::DescriptionEntry:
      return "description entry";
    case Screen::SavedMessage:
      return "saved message";
    case Screen::TableScrolling:
      return "table scrolling";
    case Screen::RestartMenu:
      return "restart menu";
  }
  return "?";
}

struct Identified {
  std::optional<Screen> screen;
  std::string problem;            // why the capture is none of the program's screens
  bool quit_highlighted = false;  // a menu whose quit item is highlighted
};

struct MenuItem {
  int row;
  int length;
};

// The highlighted item (1 to n) of a menu whose items must each be in the highlight colour or
// the normal colour, exactly one highlighted; 0 and the problem otherwise.
int highlightedItem(const Framebuffer& fb, const std::vector<MenuItem>& items, int column,
                    int normal_colour, std::string& problem) {
  int highlighted = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const int colour = textColour(fb, items[k].row, column, items[k].length);
    if (colour == 14 && highlighted == 0) {
      highlighted = static_cast<int>(k) + 1;
    } else if (colour != normal_colour) {
      problem = "menu item " + std::to_string(k + 1) + " is in colour " + std::to_string(colour);
      return 0;
    }
  }
  if (highlighted == 0) problem = "no menu item is highlighted";
  return highlighted;
}

Identified identify(const Framebuffer& fb) {
  Identified result;
  const std::string first_row = trimmedRow(fb, 1);
  if (first_row.empty() && readText(fb, 3, 15, 10) == "Tervetuloa") {
    const int item = highlightedItem(fb, {{16, 15}, {17, 29}, {18, 17}}, 20, 4, result.problem);
    if (item != 0) {
      result.screen = Screen::MainMenu;
      result.quit_highlighted = item == 3;
    }
    return result;
  }
  for (const std::string_view phase : testing::kPhaseHeadings) {
    if (first_row == phase) {
      result.screen = Screen::Phase;
      return result;
    }
  }
  if (first_row == testing::kResultsTitle) {
    if (readText(fb, 16, 15, 24) == testing::kNotSavedMessage) {
      result.problem = "a save failed in a writable directory";
    } else if (readText(fb, 16, 15, 21) == testing::kSavedMessage) {
      result.screen = Screen::SavedMessage;
    } else if (readText(fb, 12, 5, 26) == "Kirjoita kuvaus koneestasi") {
      result.screen = Screen::DescriptionEntry;
    } else {
      result.screen = Screen::SaveQuestion;
    }
    return result;
  }
  if (first_row == testing::kTableTitle) {
    if (readText(fb, 21, 5, 13) == testing::kRestartMenuTitle) {
      const int item = highlightedItem(fb, {{23, 29}, {24, 17}}, 10, 2, result.problem);
      if (item != 0) {
        result.screen = Screen::RestartMenu;
        result.quit_highlighted = item == 2;
      }
    } else if (readText(fb, 18, 5, 12) == "(Listaa voit") {
      result.screen = Screen::TableScrolling;
    } else {
      // The table hands over at once to the scrolling or to the restart menu; it never waits
      // for a key, and so is never shown, without one of them.
      result.problem = "the table stands without the scroll hint or the restart menu";
    }
    return result;
  }
  result.problem = "row 1 reads \"" + printable(first_row) + "\"";
  return result;
}

// One record as the file reads back.
struct SavedRecord {
  std::string description;
  std::array<float, 5> times{};  // phase 1 to 4, total
  auto operator<=>(const SavedRecord&) const = default;
};

bool isTypeableInDescription(unsigned char c) {
  return c == ' ' || (c >= 33 && c <= 165 && c != ',' && c != '.' && c != ':' && c != ';');
}

// Reads the results file in the directory record by record up to its end marker; every fault
// of its form is a test failure that names `when`.
std::vector<SavedRecord> readResultsFile(const std::string& directory, const std::string& when) {
  std::vector<SavedRecord> records;
  const std::string path = directory + "/" + std::string{kResultsFile};
  if (!std::filesystem::exists(path)) return records;
  SCOPED_TRACE("the results file " + when);
  FileChannels files(directory);
  try {
    files.openFile(kResultsFile, 1, FileMode::Input);
    for (;;) {
      SavedRecord record;
      record.description = files.readText(1);
      if (record.description.empty()) break;
      for (float& time : record.times) time = files.readNumber(1);
      const std::string which = "record " + std::to_string(records.size() + 1) + " \"" +
                                printable(record.description) + "\"";
      // The first fault is enough: the records behind it would only repeat it.
      if (record.description.size() > 20) {
        ADD_FAILURE() << which << " has a description longer than 20 characters";
        return records;
      }
      for (const char c : record.description) {
        if (!isTypeableInDescription(static_cast<unsigned char>(c))) {
          ADD_FAILURE() << which << " holds the byte " << int{static_cast<unsigned char>(c)}
                        << ", which the description entry refuses";
          return records;
        }
      }
      if (!records.empty() && record.times[4] < records.back().times[4]) {
        ADD_FAILURE() << which << " with the total " << record.times[4]
                      << " stands behind a total of " << records.back().times[4];
        return records;
      }
      records.push_back(record);
    }
  } catch (const Failure& failure) {
    ADD_FAILURE() << "reading stopped at record " << records.size() + 1 << ": " << failure.what();
    return records;
  }
  try {
    const std::string after = files.readText(1);
    ADD_FAILURE() << "the end marker is followed by \"" << printable(after) << "\"";
  } catch (const Failure&) {
    // The end of the file, as it should be.
  }
  // Six CR LF lines a record and the end marker, nothing else: a stray CR or LF, or bytes after
  // the last line end, would not show in the items read above.
  const std::string bytes = readWholeFile(path);
  std::size_t lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 6 * records.size() + 1);
  EXPECT_TRUE(bytes.ends_with("\r\n\r\n") || bytes == "\r\n") << "the file does not end in CR LF";
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), std::ptrdiff_t(lines));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::ptrdiff_t(lines));
  return records;
}

class KeyStormE2eTest : public E2eTest {
 protected:
  void type(const std::string& text) {
    app().x().typeText(text);
    keys_of_this_start_.push_back("\"" + text + "\"");
  }
  void press(const std::string& keysym_name) {
    app().x().pressKey(keysym_name);
    keys_of_this_start_.push_back(keysym_name);
  }

  void pressRandomKey() {
    const std::vector<KeyGroup>& groups = keyGroups();
    int total_weight = 0;
    for (const KeyGroup& group : groups) total_weight += group.weight;
    int pick = static_cast<int>(random_() % static_cast<unsigned>(total_weight));
    const KeyGroup* group = groups.data();
    while (pick >= group->weight) pick -= group++->weight;
    const std::string& key = group->keys[random_() % group->keys.size()];
    if (group->typed) {
      type(key);
    } else {
      press(key);
    }
    ++keys_sent_;
  }

  // Looks at the window with the program held still and checks that it shows one of its
  // screens. Returns what it saw, or nothing when the program has ended or the screen is wrong.
  std::optional<Identified> look(const std::string& step) {
    const ScreenCapture capture =
        app().captureInSlices([](const ScreenCapture&) { return true; }, 1s);
    // A program that is ending takes its window down a moment before it exits.
    if (!capture.error.empty()) app().waitForExit(2s);
    if (!app().program().running()) return std::nullopt;
    ++looks_;
    last_look_ = capture;
    if (!capture.error.empty()) {
      ++bad_looks_;
      ADD_FAILURE() << step << ": the window cannot be read: " << capture.error;
      keep(step + "-unreadable", capture);
      return std::nullopt;
    }
    Identified seen = identify(capture.screen);
    if (!seen.screen) {
      ++bad_looks_;
      ADD_FAILURE() << step << ": not one of the program's screens: " << seen.problem;
      keep(step + "-unknown-screen", capture);
      return std::nullopt;
    }
    if (seen_.insert(*seen.screen).second) {
      keep(std::string{"first-"} + screenName(*seen.screen), capture);
    }
    return seen;
  }

  // Captures are kept until the end: every new start of the program clears the test's
  // artefact directory.
  void keep(const std::string& step, const ScreenCapture& capture) {
    if (kept_.size() < 16) kept_.emplace_back(step, capture);
  }

  // The program has ended: it must have ended by itself with status 0 and left a whole results
  // file that still holds every record it held before.
  void checkEnd(const std::string& when) {
    ++program_ends_;
    const std::optional<int> status = app().waitForExit(2s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << "the program ended " << when << " with status " << *status
                          << " (128 + n is signal n); its stderr:\n"
                          << app().programStderr();
    const std::string directory = app().workingDirectory();
    EXPECT_FALSE(std::filesystem::exists(directory + "/" + std::string{kTemporaryFile}))
        << "the temporary file is left behind " << when;
    std::vector<SavedRecord> records = readResultsFile(directory, when);
    std::vector<SavedRecord> sorted_before = records_;
    std::vector<SavedRecord> sorted_now = records;
    std::sort(sorted_before.begin(), sorted_before.end());
    std::sort(sorted_now.begin(), sorted_now.end());
    EXPECT_TRUE(std::includes(sorted_now.begin(), sorted_now.end(), sorted_before.begin(),
                              sorted_before.end()))
        << "records saved earlier are missing " << when << ": " << records_.size()
        << " records before, " << records.size() << " now";
    records_ = std::move(records);
  }

  // Starts the program again, in a new working directory that holds the results file the last
  // one left, as a user who starts it again in the same directory.
  void restart() {
    rememberKeysIfFailed();
    keys_of_this_start_.clear();
    ProgramInXvfb::Files files;
    const std::string path = app().workingDirectory() + "/" + std::string{kResultsFile};
    if (std::filesystem::exists(path)) files.emplace_back(kResultsFile, readWholeFile(path));
    program_.reset();
    start(ProgramInXvfb::Options{}, files);
    ++restarts_;
  }

  // Brings the program from wherever the storm left it to a menu with the quit item
  // highlighted, through the keys that lead out of every screen, and ends it there with Esc.
  void endCleanly() {
    const int bad_looks_before = bad_looks_;
    for (int n = 1; n <= kMaxKeysToEnd && app().program().running(); ++n) {
      const std::optional<Identified> seen = look("after the storm, look " + std::to_string(n));
      if (!seen) {
        if (bad_looks_ != bad_looks_before) return;  // the fault is reported already
        continue;
      }
      if (seen->quit_highlighted) {
        keep("known-state-before-the-last-esc", last_look_);
        press("Escape");
        if (app().waitForExit(1s)) return;
        continue;  // a key the storm left waiting moved the highlight first
      }
      // "e" answers the save question; Esc leaves every other screen or moves the highlight to
      // the quit item.
      if (seen->screen == Screen::SaveQuestion) {
        type("e");
      } else {
        press("Escape");
      }
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(app().program().running())
        << "the program did not come to a menu and end within " << kMaxKeysToEnd << " keys";
  }

  // The keys since the start of the program in which the first fault showed, to replay it:
  // the start had the results file that the program before it left.
  void rememberKeysIfFailed() {
    if (!HasFailure() || !failing_keys_.empty()) return;
    for (const std::string& key : keys_of_this_start_) failing_keys_ += key + "\n";
    std::string last;
    const std::size_t shown = std::min<std::size_t>(keys_of_this_start_.size(), 40);
    for (std::size_t k = keys_of_this_start_.size() - shown; k < keys_of_this_start_.size(); ++k) {
      last += " " + keys_of_this_start_[k];
    }
    ADD_FAILURE() << "the fault came after " << keys_of_this_start_.size()
                  << " keys since the program started; the last of them:" << last;
  }

  void saveArtefacts() {
    for (const auto& [step, capture] : kept_) app().saveCapture(step, capture);
    if (!failing_keys_.empty()) {
      std::filesystem::create_directories(artefactDirectory());
      std::FILE* file =
          std::fopen((artefactDirectory() + "/keys-of-the-failing-start.txt").c_str(), "w");
      if (file != nullptr) {
        std::fputs(failing_keys_.c_str(), file);
        std::fclose(file);
      }
    }
  }

  std::mt19937 random_{kSeed};
  int keys_sent_ = 0;
  int looks_ = 0;
  int bad_looks_ = 0;
  int program_ends_ = 0;
  int restarts_ = 0;
  std::set<Screen> seen_;
  std::vector<SavedRecord> records_;  // as the file read at the last end of the program
  std::vector<std::pair<std::string, ScreenCapture>> kept_;
  ScreenCapture last_look_;
  std::vector<std::string> keys_of_this_start_;
  std::string failing_keys_;
};

TEST_F(KeyStormE2eTest, ThousandsOfRandomRealKeysNeitherCrashNorSpoilScreensOrResultsFile) {
  ASSERT_TRUE(program_);
  const auto started = std::chrono::steady_clock::now();
  for (int n = 1; n <= kStormKeys; ++n) {
    if (std::chrono::steady_clock::now() - started > kStormTimeLimit) break;
    // After the first fault the rest of the storm would only repeat it.
    if (HasFailure()) break;
    pressRandomKey();
    const std::string step = "storm key " + std::to_string(n);
    if (!app().program().running()) {
      checkEnd("after " + step);
      restart();
      ASSERT_TRUE(program_) << "the program could not be started again after " << step;
      continue;
    }
    if (n % kKeysPerLook == 0) look(step);
  }
  if (!app().program().running()) {
    checkEnd("at the end of the storm");
    restart();
    ASSERT_TRUE(program_);
  }
  endCleanly();
  if (!app().program().running()) checkEnd("after the storm");

  std::string seen;
  for (const Screen screen : seen_) seen += std::string{" "} + screenName(screen) + ",";
  std::printf(
      "key storm: %d keys, %d looks, %d program ends, %d starts again, %d records saved;"
      " seen:%s\n",
      keys_sent_, looks_, program_ends_, restarts_, static_cast<int>(records_.size()),
      seen.c_str());
  rememberKeysIfFailed();
  saveArtefacts();
  if (HasFailure()) return;
  // A storm that never got as far as a save would test little: a saved record means that runs
  // were completed, the question answered and descriptions typed and confirmed.
  EXPECT_GE(keys_sent_, kStormKeys / 2) << "the storm was cut short by its time limit";
  EXPECT_FALSE(records_.empty()) << "no result was saved during the storm";
  EXPECT_TRUE(seen_.contains(Screen::RestartMenu)) << "the storm never met the restart menu";
}

}  // namespace
}  // namespace nopeustesti::e2e
