/*
 * Gives the Windows tests scratch folders, raw file reads and writes, and child runs of the test
 * program itself. Paths and names are UTF-8 towards the tests and become UTF-16 for the system
 * calls and the standard library. A child's task travels in an environment variable: ChildRun sets
 * it in its own process, starts the child, which inherits a copy, and clears it again, and
 * childTask reads it in the child. The variable belongs to the whole process, so children must not
 * be started from two threads at once.
 */
#include "files/test_folder_windows.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nopeustesti::testing {

namespace {

std::wstring wide(const std::string& utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough and is cut
  // afterwards: "ä" is two bytes but one unit.
  std::wstring text(utf8.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string utf8(const std::wstring& text) {
  // A unit takes at most three bytes; a surrogate pair, two units, takes four.
  std::string bytes(text.size() * 3, '\0');
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

// A path built straight from a narrow string would be read in the system's code page, not as
// UTF-8.
std::filesystem::path pathOf(const std::string& utf8_path) {
  return std::filesystem::path(wide(utf8_path));
}

}  // namespace

TestFolder::TestFolder() {
  static std::atomic<int> made{0};
  // Wine gives its processes the same few numbers run after run: the time parts them.
  const std::wstring name = L"nopeustesti-M\u00e4kinen-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(GetTickCount64()) + L"-" +
                            std::to_wstring(made++);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
  // False means the folder was there already. Throwing from the constructor keeps the destructor
  // from running, so a folder made by someone else is not deleted.
  if (!std::filesystem::create_directory(folder)) throw std::runtime_error("folder taken");
  path_ = utf8(folder.wstring());
  while (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // Read-only files stop the removal.
  const std::filesystem::recursive_directory_iterator end;
  // An error ends this walk quietly, and the removal below is tried all the same.
  for (std::filesystem::recursive_directory_iterator at(pathOf(path_), ignored);
       !ignored && at != end; at.increment(ignored)) {
    SetFileAttributesW(at->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  try {
    // Through the prefix that lifts the old limit of a path's length.
    std::filesystem::remove_all(std::filesystem::path(L"\\\\?\\" + pathOf(path_).wstring()),
                                ignored);
  } catch (const std::exception&) {
  }
}

std::vector<std::string> TestFolder::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pathOf(path_))) {
    names.push_back(utf8(entry.path().filename().wstring()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(pathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void appendLine(const std::string& path, const std::string& line) {
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::app);
  out << line << "\n";
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

ChildRun::ChildRun(const std::string& test_name, const std::string& task) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A buffer that is too small gets a cut path and its own size as the length, so an equal
    // length means doubling it, 260 to 520, and asking again.
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  std::wstring command = L"\"" + self + L"\" --gtest_filter=" + wide(test_name);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE nowhere =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = start.hStdOutput = start.hStdError = nowhere;
  SetEnvironmentVariableW(L"NOPEUSTESTI_CHILD", wide(task).c_str());
  PROCESS_INFORMATION started{};
  const bool ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &start, &started);
  // Cleared before the result is checked, so that a failed start does not leave this process
  // looking like a child to childTask.
  SetEnvironmentVariableW(L"NOPEUSTESTI_CHILD", nullptr);
  CloseHandle(nowhere);
  if (!ok) throw std::runtime_error("cannot start the child");
  CloseHandle(started.hThread);
  process_ = started.hProcess;
}

ChildRun::~ChildRun() {
  if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) kill();
  CloseHandle(process_);
}

int ChildRun::wait(unsigned milliseconds) {
  if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return -1;
  DWORD status = 0;
  GetExitCodeProcess(process_, &status);
  return static_cast<int>(status);
}

void ChildRun::kill() {
  // TerminateProcess may return before the process is gone. The wait makes sure its files are
  // closed when the caller looks at the folder.
  TerminateProcess(process_, 99);
  WaitForSingleObject(process_, INFINITE);
}

std::string childTask() {
  wchar_t text[2048];
  const DWORD length = GetEnvironmentVariableW(L"NOPEUSTESTI_CHILD", text, 2048);
  // 0 means not set; 2048 or more is the size needed for a task that does not fit, which reads as
  // no task.
  if (length == 0 || length >= 2048) return {};
  return utf8(std::wstring(text, length));
}

}  // namespace nopeustesti::testing
