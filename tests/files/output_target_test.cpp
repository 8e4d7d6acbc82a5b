#include "files/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/whole_output.h"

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
  fs::create_symlink("../linkki.json", dir.file("arkisto/takaisin.json"));
  fs::create_symlink("arkisto/uusi.json", dir.file("tyhja.json"));
  fs::create_symlink("silmukka.json", dir.file("silmukka.json"));
  ASSERT_EQ(::mkfifo(dir.file("putki").c_str(), 0600), 0);
  fs::create_symlink("putki", dir.file("putki.csv"));
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);

  struct Expected {
    std::string name;
    OutputKind kind;
    std::string final_path;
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
  for (const Expected& c : cases) {
    const OutputTarget target = lookUpOutputTarget(c.name);
    EXPECT_EQ(target.kind(), c.kind) << c.name;
    EXPECT_EQ(target.finalPath(), c.final_path) << c.name;
    EXPECT_EQ(target.error(), c.error) << c.name;
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Every name that leads to the results file or its temporary file, by a link, a hard link, a
// folder's link or ".." on the way, and the same for a results file that is itself a link into
// another folder: each is refused and the file stays; a name beside them is written.
TEST(OutputTarget, NoNameLeadsAWriteToTheGuardedFileOrItsTemporaryFile) {
  TempDir dir;
  fs::create_directories(dir.file("tulokset/ali"));
  fs::create_directories(dir.file("muualla"));
  dir.write("tulokset/vekaro42.dat", "tulokset\r\n");
  fs::create_symlink("vekaro42.dat", dir.file("tulokset/linkki.json"));
  fs::create_hard_link(dir.file("tulokset/vekaro42.dat"), dir.file("tulokset/kova.json"));
  fs::create_symlink(".", dir.file("tulokset/tama"));
  fs::create_symlink("valiaik.tmp", dir.file("tulokset/valiaikainen.json"));
  // A second results folder, whose results file is a link into the first's neighbour.
  fs::create_directories(dir.file("toinen"));
  dir.write("muualla/oikea.dat", "muualla\r\n");
  fs::create_symlink("../muualla/oikea.dat", dir.file("toinen/vekaro42.dat"));

  struct Case {
    std::string folder;  // the results folder
    std::string name;    // the output's name, from the test's folder
    GuardedMatch match;
  };
  const Case cases[] = {
      {"tulokset", "tulokset/vekaro42.dat", GuardedMatch::File},
      {"tulokset", "tulokset/./vekaro42.dat", GuardedMatch::File},
      {"tulokset", "tulokset/linkki.json", GuardedMatch::File},
      {"tulokset", "tulokset/kova.json", GuardedMatch::File},
      {"tulokset", "tulokset/tama/tama/vekaro42.dat", GuardedMatch::File},
      {"tulokset", "tulokset/ali/../vekaro42.dat", GuardedMatch::File},
      {"tulokset", "tulokset/valiaik.tmp", GuardedMatch::Temporary},
      {"tulokset", "tulokset/tama/valiaik.tmp", GuardedMatch::Temporary},
      {"tulokset", "tulokset/valiaikainen.json", GuardedMatch::Temporary},
      {"tulokset", "tulokset/ali/vekaro42.dat", GuardedMatch::None},
      {"tulokset", "tulokset/uusi.json", GuardedMatch::None},
      {"toinen", "toinen/vekaro42.dat", GuardedMatch::File},
      {"toinen", "muualla/oikea.dat", GuardedMatch::File},
      {"toinen", "muualla/valiaik.tmp", GuardedMatch::Temporary},
      {"toinen", "toinen/valiaik.tmp", GuardedMatch::Temporary},
      {"toinen", "muualla/uusi.json", GuardedMatch::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GuardedFile guarded(dir.file(c.folder), "vekaro42.dat", "valiaik.tmp");
    EXPECT_EQ(guarded.matchOf(lookUpOutputTarget(dir.file(c.name))), c.match);
    const OutputWritten written = writeOutputWhole(dir.file(c.name), guarded, "uusi\n");
    EXPECT_EQ(written.refused, c.match);
    EXPECT_EQ(written.written(), c.match == GuardedMatch::None) << std::strerror(written.error);
    if (c.match == GuardedMatch::None) {
      EXPECT_EQ(dir.read(c.name), "uusi\n");
    }
    EXPECT_EQ(dir.read("tulokset/vekaro42.dat"), "tulokset\r\n");
    EXPECT_EQ(dir.read("muualla/oikea.dat"), "muualla\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("tulokset/valiaik.tmp"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("muualla/valiaik.tmp"))));
  }
  // Nothing but what the cases wrote: no temporary file stays.
  EXPECT_EQ(namesIn(dir.file("tulokset")),
            (std::vector<std::string>{"ali", "kova.json", "linkki.json", "tama", "uusi.json",
                                      "valiaikainen.json", "vekaro42.dat"}));
  EXPECT_EQ(namesIn(dir.file("muualla")), (std::vector<std::string>{"oikea.dat", "uusi.json"}));
}

// The temporary name keeps its leading dot and never ends as the name does, and fits wherever
// the name fits: a long name is cut, between characters.
TEST(OutputTarget, TheTemporaryNameFitsWhereTheNameFits) {
  const std::string two_byte_letters = [] {
    std::string name;
    for (int i = 0; i < 125; ++i) name += "\xc3\xa4";  // ä
    return name + ".json";
  }();
  struct Case {
    std::string name;
    std::string expected;
  };
  // Joined by append: GCC 12 takes a literal joined to a temporary string for an overlapping
  // copy (-Wrestrict) in optimised builds.
  const auto temporaryOf = [](const std::string& kept) {
    return std::string(".").append(kept).append(".AbC123");
  };
  const Case cases[] = {
      {"t.json", ".t.json.AbC123"},
      {std::string(247, 'n'), temporaryOf(std::string(247, 'n'))},  // 255 bytes whole
      {std::string(248, 'n'), temporaryOf(std::string(247, 'n'))},
      {std::string(250, 'n') + ".json", temporaryOf(std::string(247, 'n'))},
      // 247 bytes would cut an "ä" in two: one byte less.
      {two_byte_letters, temporaryOf(two_byte_letters.substr(0, 246))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string temporary = temporaryNameFor(c.name, "AbC123", 255);
    EXPECT_EQ(temporary, c.expected);
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_FALSE(temporary.ends_with(".json"));
  }
}

}  // namespace
}  // namespace nopeustesti::testing
