#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_in_xvfb.h"

namespace nopeustesti::e2e {
namespace {

// The files of OpenGL and of what Mesa brings with it (its drivers, LLVM) that a process has
// mapped, by their names in /proc/PID/maps. Not among them: libgbm and libwayland-egl, which
// Debian's SDL is linked with and so come with every start; neither loads any GL.
std::set<std::string> glLibrariesMapped(pid_t pid) {
  const std::string maps = readWholeFile("/proc/" + std::to_string(pid) + "/maps");
  const std::vector<std::string> marks{"libGL",   "libEGL",     "libOpenGL", "libLLVM",
                                       "_dri.so", "libgallium", "libvulkan", "libglapi"};
  std::set<std::string> found;
  std::istringstream lines{maps};
  for (std::string line; std::getline(lines, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    for (const std::string& mark : marks) {
      if (name.find(mark) != std::string::npos) found.insert(name);
    }
  }
  return found;
}

std::string listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

class GlLibrariesE2eTest : public E2eTest {
 protected:
  bool startInSetUp() const override { return false; }

  // The libraries mapped once the program's first frame is on the window.
  std::set<std::string> mappedAtTheWelcomeScreen(const std::vector<std::string>& arguments) {
    ProgramInXvfb::Options options;
    options.arguments = arguments;
    start(options);
    if (!program_) return {};
    app().waitForScreen("welcome", headlessScreen({}));
    return glLibrariesMapped(app().program().pid());
  }
};

// Without options the window draws on its own surface: nothing of the GL stack is loaded.
TEST_F(GlLibrariesE2eTest, NoneIsMappedAfterTheFirstFrameByDefault) {
  const std::set<std::string> mapped = mappedAtTheWelcomeScreen({});
  EXPECT_TRUE(mapped.empty()) << "mapped:" << listed(mapped);
}

// The same look finds them where they are: the renderer loads OpenGL.
TEST_F(GlLibrariesE2eTest, TheRendererMapsOpenGl) {
  const std::set<std::string> mapped = mappedAtTheWelcomeScreen({"--renderer=gl"});
  EXPECT_FALSE(mapped.empty());
}

}  // namespace
}  // namespace nopeustesti::e2e
