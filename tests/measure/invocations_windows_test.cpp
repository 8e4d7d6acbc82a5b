// Invocations started on Windows: the test program starts itself again as the invocation, which
// runs one of the InvocationChild cases (disabled, so that they run only when asked for) and
// writes what it was given between << and >>.
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "measure/measure_invocations.h"
#include "report/termination_noting.h"
#include "report/termination_signals.h"
#include "text/wide_text.h"

namespace nopeustesti::testing {
namespace {

// This process's arguments after "--", as the C runtime reads its command line.
std::vector<std::string> ownArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  bool after = false;
  for (int i = 0; i < count; ++i) {
    const std::string argument = utf8FromWide(wide[i]);
    if (after) arguments.push_back(argument);
    after = after || argument == "--";
  }
  ::LocalFree(wide);
  return arguments;
}

void told(const std::string& text) {
  std::printf("<<%s>>", text.c_str());
  std::fflush(stdout);
}

// The invocations themselves.
TEST(InvocationChild, DISABLED_Echo) {
  const std::vector<std::string> arguments = ownArguments();
  std::string text;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) text += "[" + arguments[i] + "]";
  const char* number = std::getenv(kInvocationVariable);
  told(text + "{" + (number ? number : "none") + "}");
  std::_Exit(std::atoi(arguments.back().c_str()));
}

TEST(InvocationChild, DISABLED_Noting) {
  const TerminationNoted termination;
  std::printf("<<started");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!termination.noted() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf(" noted %d>>", termination.signalNoted());
  std::fflush(stdout);
  std::_Exit(termination.noted() ? termination.exitStatus() : 0);
}

BOOL WINAPI ignored(DWORD) {
  return TRUE;
}

// Ends on nothing but being killed; its process id in the file named.
TEST(InvocationChild, DISABLED_Stubborn) {
  ::SetConsoleCtrlHandler(ignored, TRUE);
  const std::vector<std::string> arguments = ownArguments();
  if (std::FILE* file = _wfopen(wideFromUtf8(arguments.at(0)).c_str(), L"w")) {
    std::fprintf(file, "%lu", ::GetCurrentProcessId());
    std::fclose(file);
  }
  told("stubborn");
  ::Sleep(60000);
  std::_Exit(0);
}

// Starts a stubborn invocation of its own and is killed outright meanwhile.
TEST(InvocationChild, DISABLED_KilledWithAnInvocation) {
  const std::vector<std::string> arguments = ownArguments();
  std::thread([] {
    ::Sleep(2000);
    ::TerminateProcess(::GetCurrentProcess(), 9);
  }).detach();
  const TerminationNoted termination;
  runInvocation(thisProgramFile(),
                {"x", "--gtest_filter=InvocationChild.DISABLED_Stubborn",
                 "--gtest_also_run_disabled_tests", "--", arguments.at(0)},
                1, 1, termination, [] {});
  std::_Exit(0);
}

// The invocation's case with the arguments after "--".
InvocationEnded ran(const std::string& child, const std::vector<std::string>& arguments,
                    const TerminationNoted& termination, int number = 1, int count = 1) {
  std::vector<std::string> line{"x", "--gtest_filter=InvocationChild.DISABLED_" + child,
                                "--gtest_also_run_disabled_tests", "--"};
  line.insert(line.end(), arguments.begin(), arguments.end());
  return runInvocation(thisProgramFile(), line, number, count, termination, [] {});
}

// What the invocation wrote between << and >>.
std::string toldBy(const InvocationEnded& ended) {
  const std::size_t start = ended.out.find("<<");
  const std::size_t end = ended.out.find(">>", start);
  if (start == std::string::npos || end == std::string::npos) return "(nothing: " + ended.out + ")";
  return ended.out.substr(start + 2, end - start - 2);
}

TEST(WindowsInvocations, GetTheirArgumentsAsGivenAndTheirNumber) {
  const TerminationNoted termination;
  int looks = 0;
  const std::vector<std::string> arguments{"a b",
                                           "",
                                           "q\"uote",
                                           "back\\\\",
                                           "tail\\ x\\\"",
                                           "M\xc3\xa4kinen",
                                           "\t",
                                           "C:\\Program Files\\",
                                           "0"};
  const InvocationEnded ended = runInvocation(
      thisProgramFile(),
      [&] {
        std::vector<std::string> line{"x", "--gtest_filter=InvocationChild.DISABLED_Echo",
                                      "--gtest_also_run_disabled_tests", "--"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return line;
      }(),
      2, 5, termination, [&] { ++looks; });
  EXPECT_TRUE(ended.started) << ended.how;
  EXPECT_TRUE(ended.ok) << ended.how;
  EXPECT_EQ(toldBy(ended),
            "[a b][][q\"uote][back\\\\][tail\\ x\\\"][M\xc3\xa4kinen][\t][C:\\Program "
            "Files\\]{2/5}");
  EXPECT_GE(looks, 1);
  EXPECT_NE(ended.pid, 0);
  EXPECT_NE(ended.pid, static_cast<int>(::GetCurrentProcessId()));
}

TEST(WindowsInvocations, TellHowTheyEnded) {
  const TerminationNoted termination;
  const InvocationEnded failed = ran("Echo", {"3"}, termination);
  EXPECT_TRUE(failed.started);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.how, "exit status 3");

  const InvocationEnded missing =
      runInvocation(thisProgramFile() + ".missing.exe", {"x"}, 1, 1, termination, [] {});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.how.empty());
}

// A Ctrl-C at the console reaches every process attached to it, the invocation too, as a
// terminal's reaches its foreground process group: the invocation notes it and ends as it
// would on Linux. The console is the test's own, so that the test runner is not sent one.
TEST(WindowsInvocations, ACtrlCReachesTheInvocationToo) {
  DWORD processes[2] = {};
  if (::GetConsoleProcessList(processes, 2) != 1) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
  }
  const TerminationNoted termination;
  std::thread sender([] {
    ::Sleep(1500);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  });
  const InvocationEnded ended = ran("Noting", {}, termination);
  sender.join();
  EXPECT_EQ(toldBy(ended), "started noted 2");
  EXPECT_EQ(ended.how, "exit status 130");
  EXPECT_EQ(termination.signalNoted(), SIGINT);
}

// One that goes on after the signal is killed once the grace is over.
TEST(WindowsInvocations, OneThatDoesNotEndIsKilled) {
  const TerminationNoted termination;
  std::thread noter([] {
    ::Sleep(1000);
    noteTerminationSignal(SIGINT);
  });
  const std::string pid_file = ::testing::TempDir() + "stubborn-killed.pid";
  const InvocationEnded ended = ran("Stubborn", {pid_file}, termination);
  noter.join();
  EXPECT_EQ(toldBy(ended), "stubborn");
  EXPECT_EQ(ended.how, "exit status 137");
}

// The job object ends an invocation with the measurement that started it, even one killed
// outright.
TEST(WindowsInvocations, EndWithTheMeasurementThatStartedThem) {
  const TerminationNoted termination;
  const std::string pid_file = ::testing::TempDir() + "stubborn-orphan.pid";
  std::remove(pid_file.c_str());
  const InvocationEnded ended = ran("KilledWithAnInvocation", {pid_file}, termination);
  EXPECT_EQ(ended.how, "exit status 9");
  unsigned long pid = 0;
  if (std::FILE* file = _wfopen(wideFromUtf8(pid_file).c_str(), L"r")) {
    if (std::fscanf(file, "%lu", &pid) != 1) pid = 0;
    std::fclose(file);
  }
  ASSERT_NE(pid, 0u) << "the invocation's own invocation did not start";
  const HANDLE orphan = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  const bool gone = orphan == nullptr || ::WaitForSingleObject(orphan, 10000) == WAIT_OBJECT_0;
  if (orphan != nullptr) ::CloseHandle(orphan);
  EXPECT_TRUE(gone) << "process " << pid << " outlived the measurement that started it";
}

}  // namespace
}  // namespace nopeustesti::testing
