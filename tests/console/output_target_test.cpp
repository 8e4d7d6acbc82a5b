/*
 * Builds a small tree of files, symbolic links, a named pipe and an anonymous pipe, then looks up
 * one name after another and compares the kind, final path and error number with a table. The tree
 * and the pipe must exist before the table is built, since one name contains a descriptor number.
 */
#include "console/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nopeustesti::testing {
namespace {

namespace fs = std::filesystem;

// Names as the options give them, and what they lead to.
TEST(OutputTarget, FollowsLinksToWhatTheyLeadTo) {
  TempDir dir;
  fs::create_directories(dir.file("arkisto"));
  dir.write("arkisto/vanha.json", "{}\n");
  fs::create_symlink("arkisto/vanha.json", dir.file("linkki.json"));
  // Two links in a row: this one climbs out of arkisto to linkki.json, which leads back down to
  // arkisto/vanha.json. The expected path keeps the ".." unsimplified.
  fs::create_symlink("../linkki.json", dir.file("arkisto/takaisin.json"));
  // The folder exists but the file does not, so the link counts as a new file at its target.
  fs::create_symlink("arkisto/uusi.json", dir.file("tyhja.json"));
  // Points at itself, so following it can only end in ELOOP.
  fs::create_symlink("silmukka.json", dir.file("silmukka.json"));
  ASSERT_EQ(::mkfifo(dir.file("putki").c_str(), 0600), 0);
  fs::create_symlink("putki", dir.file("putki.csv"));
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);

  struct Expected {
    std::string name;
    OutputKind kind;
    std::string final_path;
    // Stays 0 except in the two Unreachable cases, which name their errno.
    int error = 0;
  };
  const Expected cases[] = {
      {dir.file("uusi.json"), OutputKind::NewFile, dir.file("uusi.json")},
      {dir.file("arkisto/vanha.json"), OutputKind::RegularFile, dir.file("arkisto/vanha.json")},
      {dir.file("linkki.json"), OutputKind::RegularFile, dir.file("arkisto/vanha.json")},
      // A relative link is read from its own folder, and each link of a chain from its own.
      {dir.file("arkisto/takaisin.json"), OutputKind::RegularFile,
       dir.file("arkisto/../arkisto/vanha.json")},
      {dir.file("tyhja.json"), OutputKind::NewFile, dir.file("arkisto/uusi.json")},
      {dir.file("silmukka.json"), OutputKind::Unreachable, "", ELOOP},
      {dir.file("arkisto/vanha.json/x"), OutputKind::Unreachable, "", ENOTDIR},
      {dir.file("arkisto"), OutputKind::Folder, ""},
      {dir.file("putki"), OutputKind::Stream, ""},
      {dir.file("putki.csv"), OutputKind::Stream, ""},
      {"/dev/null", OutputKind::Stream, ""},
      // Names in /proc stand for open files, whatever their links read as ("pipe:[4711]").
      {"/dev/fd/" + std::to_string(pipe_ends[1]), OutputKind::Stream, ""},
      {"/proc/self/cwd", OutputKind::Folder, ""},
  };
  // EXPECT rather than ASSERT, so a mismatch neither hides later cases nor skips closing the pipe.
  for (const Expected& c : cases) {
    const OutputTarget target = lookUpOutputTarget(c.name);
    EXPECT_EQ(target.kind(), c.kind) << c.name;
    EXPECT_EQ(target.finalPath(), c.final_path) << c.name;
    EXPECT_EQ(target.error(), c.error) << c.name;
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace nopeustesti::testing
