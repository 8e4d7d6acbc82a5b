#include "launch/checked_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "support/captured_output.h"

namespace nopeustesti::testing {
namespace {

// A stream that could not be written as a mode meets it: a full disk, or a descriptor that
// takes no writes (standard output closed).
struct FailingCase {
  const char* name;
  const char* path;
  const char* mode;
  int error;
};

void PrintTo(const FailingCase& c, std::ostream* out) {
  *out << c.name;
}

class CheckedOutputOnAFailingStream : public ::testing::TestWithParam<FailingCase> {};

TEST_P(CheckedOutputOnAFailingStream, KeepsTheReasonPastAFlushInTheMiddle) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full and /dev/null are POSIX special files";
#endif
  std::FILE* out = std::fopen(GetParam().path, GetParam().mode);
  ASSERT_NE(out, nullptr);
  {
    CheckedOutput output(out);
    std::fputs("the results\n", output.stream());
    // The measuring mode flushes before it saves; nothing is printed after that.
    std::fflush(output.stream());
    EXPECT_EQ(output.finish(), GetParam().error);
  }
  std::fclose(out);
}

TEST_P(CheckedOutputOnAFailingStream, MakesTheStatusOneWithAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full and /dev/null are POSIX special files";
#endif
  std::FILE* out = std::fopen(GetParam().path, GetParam().mode);
  ASSERT_NE(out, nullptr);
  const CapturedOutput told = captureOutput([&](std::FILE*, std::FILE* err) {
    CheckedOutput output(out);
    std::fputs("text\n", output.stream());
    return withOutputChecked(EXIT_SUCCESS, output, err);
  });
  std::fclose(out);
  EXPECT_EQ(told.status, EXIT_FAILURE);
  EXPECT_EQ(told.err,
            "nopeustesti: write error: " + std::string(std::strerror(GetParam().error)) + "\n");
}

// A measurement that Ctrl-C, SIGTERM or SIGHUP ended keeps the signal's status: a hung-up
// terminal that cannot take the report any more is part of the hang-up. The error is still told.
TEST_P(CheckedOutputOnAFailingStream, KeepsTheStatusOfAModeThatASignalEnded) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full and /dev/null are POSIX special files";
#endif
  for (const int status : {130, 143, 129}) {
    std::FILE* out = std::fopen(GetParam().path, GetParam().mode);
    ASSERT_NE(out, nullptr);
    const CapturedOutput told = captureOutput([&](std::FILE*, std::FILE* err) {
      CheckedOutput output(out);
      std::fputs("text\n", output.stream());
      return withOutputChecked(status, output, err);
    });
    std::fclose(out);
    EXPECT_EQ(told.status, status);
    EXPECT_EQ(told.err,
              "nopeustesti: write error: " + std::string(std::strerror(GetParam().error)) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, CheckedOutputOnAFailingStream,
                         ::testing::Values(FailingCase{"fullDisk", "/dev/full", "w", ENOSPC},
                                           FailingCase{"noWrites", "/dev/null", "r", EBADF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckedOutput, PassesEverythingOnAndKeepsTheModesStatus) {
  // A check that finds no error must hand back a failing status as faithfully as a successful one.
  for (const int status : {EXIT_SUCCESS, EXIT_FAILURE}) {
    const CapturedOutput told = captureOutput([&](std::FILE* out, std::FILE* err) {
      CheckedOutput output(out);
      std::fputs("first\n", output.stream());
      std::fflush(output.stream());
      std::fprintf(output.stream(), "%s\n", "second");
      return withOutputChecked(status, output, err);
    });
    EXPECT_EQ(told.status, status);
    EXPECT_EQ(told.out, "first\nsecond\n");
    EXPECT_EQ(told.err, "");
  }
}

TEST(CheckedOutput, NothingPrintedIsNoError) {
  // Even a full disk refuses only bytes that are written, so with nothing printed the result is an
  // empty optional.
  std::FILE* out = std::fopen("/dev/full", "w");
  ASSERT_NE(out, nullptr);
  {
    CheckedOutput output(out);
    EXPECT_EQ(output.finish(), std::nullopt);
  }
  std::fclose(out);
}

}  // namespace
}  // namespace nopeustesti::testing
