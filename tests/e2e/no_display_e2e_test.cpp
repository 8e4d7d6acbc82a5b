/*
 * Starts the program with no display to be found and checks how it gives up: exit status 1, one
 * line on standard error, nothing on standard output and no file left in its working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/child_process.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {
namespace {

using namespace std::chrono_literals;

TEST(NoDisplayE2eTest, ProgramSaysThereIsNoDisplayAndEndsWithStatusOne) {
  testing::TempDir work;
  testing::TempDir logs;
  ChildOptions options;
  options.working_directory = work.path();
  // A login session without a display: its runtime directory has no Wayland socket.
  testing::TempDir runtime;
  options.environment = {{"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt},
                         {"XDG_RUNTIME_DIR", runtime.path()}};
  // The logs have a directory of their own, since the working directory must still be empty at the
  // end.
  options.stdout_path = logs.file("stdout.txt");
  options.stderr_path = logs.file("stderr.txt");
  ChildProcess program{{NOPEUSTESTI_BINARY}, options};

  const auto status = program.waitForExit(10s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 1);

  const std::string message = readWholeFile(logs.file("stderr.txt"));
  EXPECT_EQ(message.rfind("nopeustesti: ", 0), 0u) << message;
  EXPECT_NE(message.find("no display"), std::string::npos) << message;
  // An empty message has to stop the test here: size() - 1 would wrap around to npos, which is
  // also what find gives, and the next check would pass.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "not one line: " << message;
  EXPECT_EQ(readWholeFile(logs.file("stdout.txt")), "");
  EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "the program wrote files";
}

}  // namespace
}  // namespace nopeustesti::e2e
