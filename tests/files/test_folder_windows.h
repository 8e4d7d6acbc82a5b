#pragma once

#include <string>
#include <vector>

namespace nopeustesti::testing {

// A fresh folder for one test under the system's temporary folder, with letters beyond ASCII
// in its name as a Finnish user's own folder has ("C:\Users\Mäkinen"); removed with everything
// in it. Paths are UTF-8, as the program holds them.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }
  // The names in the folder, sorted, hidden ones included.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// The bytes of a file, or of nothing.
std::string bytesOf(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
// Appends the line and a line end, and has it written out at once.
void appendLine(const std::string& path, const std::string& line);

// Another run of this test program, running the one named test, with NOPEUSTESTI_CHILD set to
// the text given; its output goes nowhere.
class ChildRun {
 public:
  ChildRun(const std::string& test_name, const std::string& task);
  ~ChildRun();  // ends the child if it still runs
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // The exit status, or -1 when it did not end in time.
  int wait(unsigned milliseconds);
  // Ends it at once, wherever it is, as a crash or the task manager would.
  void kill();

 private:
  void* process_ = nullptr;
};

// The task of a child, from NOPEUSTESTI_CHILD; "" in the test program's own run.
std::string childTask();

}  // namespace nopeustesti::testing
