#include "report/memory_stream.h"

#include <string>

#include <gtest/gtest.h>

namespace nopeustesti::testing {
namespace {

// What is written comes back whole, byte for byte (no line ends changed on Windows), and the
// stream goes on after a take.
TEST(MemoryStream, GivesBackEverythingWrittenAsItWasWritten) {
  MemoryStream memory;
  ASSERT_NE(memory.stream(), nullptr);
  std::string written(300000, 'x');
  written += std::string("\n\r\n\0\xc3\xa4\x1a", 7);
  ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), memory.stream()), written.size());
  std::string text;
  int error = -1;
  ASSERT_TRUE(memory.take(&text, &error));
  EXPECT_EQ(text, written);
  std::fputs("more", memory.stream());
  ASSERT_TRUE(memory.take(&text, &error));
  EXPECT_EQ(text, written + "more");
}

TEST(MemoryStream, OfNothingIsEmpty) {
  MemoryStream memory;
  std::string text = "before";
  int error = -1;
  ASSERT_TRUE(memory.take(&text, &error));
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace nopeustesti::testing
