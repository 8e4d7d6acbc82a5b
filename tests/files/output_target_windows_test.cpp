// Where an export's name leads on Windows, and the refusal at write time to write over the
// results file, its temporary file or its lock file, however the name gets there.
#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/output_target.h"
#include "files/test_folder_windows.h"
#include "files/whole_output.h"
#include "files/windows/win32.h"
#include "run_data/record_save.h"
#include "run_data/result_record.h"

namespace nopeustesti::testing {
namespace {

std::wstring wide(const std::string& utf8) {
  // The result is dereferenced unchecked, so the text passed in must be one that widePath can
  // convert.
  return *widePath(utf8);
}

// A name for a test of a table: the name it writes to, in letters and digits.
std::string testNameOf(const char* name) {
  std::string test;
  // gtest takes letters, digits and underscores in a test's name, and two rows must not share one:
  // "kansio\" becomes "kansio_", apart from "kansio". The cast matters because isalnum is
  // undefined for a negative char.
  for (const char* at = name; *at != 0; ++at)
    test += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
  return test.empty() ? "folder" : test;
}

// Starts a test with a results file of one record, written by the program's own save, so the lock
// file that save leaves is there too. The refusal tests compare the file with the bytes kept in
// results.
class WindowsExport : public ::testing::Test {
 protected:
  WindowsExport() {
    FileChannels files(folder.path());
    // The fifth number is the total, 1 + 2 + 3 + 4 = 10. ASSERT would not do here, since it
    // returns a value-less return that a constructor does not allow.
    EXPECT_TRUE(saveRecord(files, {"Eka", {{1, 2, 3, 4, 10}}}).saved);
    results = bytesOf(folder.file(std::string(kResultsFileName)));
  }
  GuardedFile guarded() const {
    return GuardedFile(folder.path(), kResultsFileName, kTemporaryFileName);
  }

  TestFolder folder;
  std::string results;
};

TEST_F(WindowsExport, ANewNameIsWrittenWholeAndLeavesNoTemporaryFile) {
  const OutputWritten outcome = writeOutputWhole(folder.file("vienti.json"), guarded(), "{}\n");
  EXPECT_TRUE(outcome.written());
  EXPECT_EQ(outcome.kind, OutputKind::NewFile);
  EXPECT_EQ(bytesOf(folder.file("vienti.json")), "{}\n");
  // valiaik.lck stays from the fixture's save; a valiaik.tmp left behind would show up here as a
  // fourth name.
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"valiaik.lck", "vekaro42.dat", "vienti.json"}));
}

TEST_F(WindowsExport, AnExportOfTheSameNameIsReplaced) {
  // The old text takes 25 bytes and the new one 4, so a write that did not cut the file would
  // leave a tail to be seen.
  writeBytes(folder.file("vienti.json"), "vanha ja pitk\xC3\xA4 sis\xC3\xA4lt\xC3\xB6");
  const OutputWritten outcome = writeOutputWhole(folder.file("vienti.json"), guarded(), "uusi");
  EXPECT_TRUE(outcome.written());
  EXPECT_EQ(outcome.kind, OutputKind::RegularFile);
  EXPECT_EQ(bytesOf(folder.file("vienti.json")), "uusi");
}

struct GuardedCase {
  const char* name;
  GuardedMatch match;
};

class GuardedNames : public WindowsExport, public ::testing::WithParamInterface<GuardedCase> {};

// The names that lead to the results file or to what its rewrite keeps beside it, in other
// letter cases too, which are the same names on this system's file systems where the file is
// there.
TEST_P(GuardedNames, AreNeverWritten) {
  const std::string path = folder.file(GetParam().name);
  // For valiaik.tmp there is no file, and bytesOf gives "" both times; a write of "vienti" would
  // still show as a difference.
  const std::string before = bytesOf(path);
  const OutputWritten outcome = writeOutputWhole(path, guarded(), "vienti");
  EXPECT_FALSE(outcome.written());
  EXPECT_EQ(outcome.refused, GetParam().match);
  EXPECT_EQ(bytesOf(path), before);
  EXPECT_EQ(bytesOf(folder.file(std::string(kResultsFileName))), results);
}

INSTANTIATE_TEST_SUITE_P(Table, GuardedNames,
                         ::testing::Values(GuardedCase{"vekaro42.dat", GuardedMatch::File},
                                           GuardedCase{"VEKARO42.DAT", GuardedMatch::File},
                                           GuardedCase{"valiaik.tmp", GuardedMatch::Temporary},
                                           GuardedCase{"valiaik.lck", GuardedMatch::Temporary},
                                           GuardedCase{"VALIAIK.LCK", GuardedMatch::Temporary}),
                         [](const auto& info) { return testNameOf(info.param.name); });

TEST_F(WindowsExport, AHardLinkOfTheResultsFileIsTheResultsFile) {
  const std::string link = folder.file("toinen.dat");
  // A hard link is a second name of the same file, with nothing in the name to tell it by, so the
  // refusal has to come from the file's identity. Some file systems have no such links, hence the
  // skip.
  if (!CreateHardLinkW(wide(link).c_str(), wide(folder.file(std::string(kResultsFileName))).c_str(),
                       nullptr)) {
    GTEST_SKIP() << "no hard links here";
  }
  const OutputWritten outcome = writeOutputWhole(link, guarded(), "vienti");
  EXPECT_EQ(outcome.refused, GuardedMatch::File);
  EXPECT_EQ(bytesOf(link), results);
}

TEST_F(WindowsExport, NulIsAStreamWrittenInto) {
  const OutputTarget target = lookUpOutputTarget("NUL");
  EXPECT_EQ(target.kind(), OutputKind::Stream);
  EXPECT_TRUE(target.characterDevice());
  EXPECT_TRUE(writeOutputWhole("NUL", guarded(), "vienti").written());
}

struct KindCase {
  const char* name;  // in the test's folder, "" for the folder itself
  OutputKind kind;
};

class Kinds : public WindowsExport, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, AreToldAndOnlyFilesAndStreamsAreWritten) {
  // The first two rows need this folder; puuttuu and uusi are left unmade, which makes the other
  // two unreachable.
  ASSERT_TRUE(CreateDirectoryW(wide(folder.file("kansio")).c_str(), nullptr));
  const std::string path = folder.file(GetParam().name);
  const OutputWritten outcome = writeOutputWhole(path, guarded(), "vienti");
  EXPECT_EQ(outcome.kind, GetParam().kind);
  EXPECT_FALSE(outcome.written());
  // Looked up again after the refusal: had the write made the folder uusi on its way, the kind
  // would now be Folder.
  EXPECT_EQ(lookUpOutputTarget(path).kind(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         ::testing::Values(KindCase{"kansio", OutputKind::Folder},
                                           KindCase{"kansio\\", OutputKind::Folder},
                                           KindCase{"puuttuu\\vienti.json",
                                                    OutputKind::Unreachable},
                                           KindCase{"uusi\\", OutputKind::Unreachable}),
                         [](const auto& info) { return testNameOf(info.param.name); });

TEST_F(WindowsExport, ANewFilesPlaceIsItsFolderAndName) {
  const OutputTarget target = lookUpOutputTarget(folder.file("vienti.json"));
  ASSERT_EQ(target.kind(), OutputKind::NewFile);
  // A file not yet there has no identity of its own, so its place is the folder's identity with
  // the name. ASSERT stops the test before an empty place is dereferenced below.
  ASSERT_TRUE(target.place());
  EXPECT_EQ(target.place()->name, "vienti.json");
  const FileHandle folder_handle = openToRead(folder.path());
  EXPECT_EQ(target.place()->folder, *identityOfOpenFile(folder_handle));
  EXPECT_EQ(target.finalPath(), folder.file("vienti.json"));
}

}  // namespace
}  // namespace nopeustesti::testing
