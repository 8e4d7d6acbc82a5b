#include <windows.h>

#include <string>
#include <vector>

#include "measure/measure_invocations.h"
#include "measure/stopping_invocation.h"
#include "text/messages.h"
#include "text/wide_text.h"

namespace nopeustesti {

namespace {

// What a killed invocation exits with: 128 + SIGKILL, as a shell shows one killed on Linux.
constexpr UINT kKilledStatus = 137;
// Room in the pipe for an invocation's whole JSON, so that it seldom waits for a look.
constexpr DWORD kPipeSize = 1 << 16;

// A handle closed at the end of its scope.
class Owned {
 public:
  Owned() = default;
  explicit Owned(HANDLE handle) : handle_(handle) {}
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::string errorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string told = size > 0 ? utf8FromWide(std::wstring_view(text, size)) : "";
  ::LocalFree(text);
  while (!told.empty() && (told.back() == '\n' || told.back() == '\r' || told.back() == '.')) {
    told.pop_back();
  }
  return told.empty() ? "error " + std::to_string(error) : told;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// blank or a quote or is empty, a quote escaped, and the backslashes before a quote doubled.
void appendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// This process's environment with the invocation's number and count, as a block of
// zero-ended texts with a zero after them.
std::wstring environmentFor(int number, int count) {
  const std::wstring prefix = wideFromUtf8(std::string(kInvocationVariable) + "=");
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* variable = strings; *variable != L'\0';) {
      const std::wstring one(variable);
      variable += one.size() + 1;
      if (::CompareStringOrdinal(one.c_str(), static_cast<int>(std::min(one.size(), prefix.size())),
                                 prefix.c_str(), static_cast<int>(prefix.size()),
                                 TRUE) == CSTR_EQUAL) {
        continue;
      }
      block += one;
      block += L'\0';
    }
    ::FreeEnvironmentStringsW(strings);
  }
  block += prefix + std::to_wstring(number) + L"/" + std::to_wstring(count);
  block += L'\0';
  block += L'\0';
  return block;
}

// A job that ends its processes when its last handle closes: this process's, also when it is
// killed outright.
HANDLE jobEndingWithThisProcess() {
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

// An inheritable copy of one of this process's standard handles, for the invocation; nothing
// when this process has none.
HANDLE inheritableStandard(DWORD which) {
  const HANDLE own = ::GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

struct Started {
  Owned process;
  Owned job;
  DWORD pid = 0;
  DWORD error = 0;  // why it did not start, when it did not
};

// Starts the program suspended, puts it in its job, and lets it run. Only the three standard
// handles are inherited, however many of this process's are inheritable.
void start(const std::wstring& program, std::wstring line, std::wstring environment, HANDLE output,
           Started* started) {
  Owned input(inheritableStandard(STD_INPUT_HANDLE));
  Owned error(inheritableStandard(STD_ERROR_HANDLE));
  std::vector<HANDLE> inherited{output};
  if (input.get() != nullptr) inherited.push_back(input.get());
  if (error.get() != nullptr) inherited.push_back(error.get());

  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  const bool listed =
      ::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
      ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error.get();
  if (listed) startup.lpAttributeList = list;

  started->job.reset(jobEndingWithThisProcess());
  if (started->job.get() == nullptr) {
    started->error = ::GetLastError();
    if (listed) ::DeleteProcThreadAttributeList(list);
    return;
  }
  PROCESS_INFORMATION process{};
  const DWORD flags =
      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL created =
      ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                       environment.data(), nullptr, &startup.StartupInfo, &process);
  if (listed) ::DeleteProcThreadAttributeList(list);
  if (!created) {
    started->error = ::GetLastError();
    return;
  }
  Owned thread(process.hThread);
  started->process.reset(process.hProcess);
  if (!::AssignProcessToJobObject(started->job.get(), process.hProcess)) {
    started->error = ::GetLastError();
    ::TerminateProcess(process.hProcess, kKilledStatus);
    started->process.reset();
    return;
  }
  started->pid = process.dwProcessId;
  ::ResumeThread(process.hThread);
}

// What is in the pipe now, without waiting for more.
void readWhatIsThere(HANDLE from, std::string* out) {
  for (;;) {
    DWORD there = 0;
    if (!::PeekNamedPipe(from, nullptr, 0, nullptr, &there, nullptr) || there == 0) return;
    char bytes[65536];
    DWORD got = 0;
    if (!::ReadFile(from, bytes, std::min<DWORD>(there, sizeof bytes), &got, nullptr) || got == 0) {
      return;
    }
    out->append(bytes, got);
  }
}

}  // namespace

std::string thisProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return "";
    if (size < path.size()) return utf8FromWide(std::wstring_view(path.data(), size));
    path.resize(path.size() * 2);
  }
}

InvocationEnded runInvocation(const std::string& program, const std::vector<std::string>& arguments,
                              int number, int count, const TerminationNoted& termination,
                              const std::function<void()>& tell) {
  InvocationEnded outcome;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  Owned read_end;
  Owned write_end;
  if (!::CreatePipe(read_end.out(), write_end.out(), &inheritable, kPipeSize) ||
      !::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
    outcome.how = errorText(::GetLastError());
    return outcome;
  }
  std::wstring line;
  for (const std::string& argument : arguments) appendArgument(line, wideFromUtf8(argument));
  Started started;
  start(wideFromUtf8(program), line, environmentFor(number, count), write_end.get(), &started);
  write_end.reset();
  if (started.process.get() == nullptr) {
    outcome.how = errorText(started.error);
    return outcome;
  }
  outcome.started = true;
  outcome.pid = static_cast<int>(started.pid);

  StoppingInvocation stopping(kInvocationStopGrace);
  for (;;) {
    switch (stopping.stepAt(termination.timesNoted(), std::chrono::steady_clock::now())) {
      case StoppingInvocation::Step::Wait:
        break;
      case StoppingInvocation::Step::PassOn:
        // Nothing to pass on: the console gives its Ctrl-C, Ctrl-Break and closing to every
        // process attached to it, the invocation too, as a Linux terminal signals its whole
        // foreground process group; and nothing on Windows stops a process as SIGSTOP does.
        break;
      case StoppingInvocation::Step::Kill:
        ::TerminateJobObject(started.job.get(), kKilledStatus);
        break;
    }
    tell();
    readWhatIsThere(read_end.get(), &outcome.out);
    const DWORD waited =
        ::WaitForSingleObject(started.process.get(), static_cast<DWORD>(kSignalLook.count()));
    if (waited != WAIT_TIMEOUT) break;
  }
  // The rest, to the end: the pipe ends when the last writer has gone.
  for (;;) {
    char bytes[65536];
    DWORD got = 0;
    if (!::ReadFile(read_end.get(), bytes, sizeof bytes, &got, nullptr) || got == 0) break;
    outcome.out.append(bytes, got);
  }
  DWORD status = 0;
  if (!::GetExitCodeProcess(started.process.get(), &status)) {
    outcome.how = errorText(::GetLastError());
    return outcome;
  }
  outcome.ok = status == 0;
  if (status >= 0xC0000000) {
    // An exception or the system's own end (0xC000013A: Ctrl-C in a program that did not note
    // it), as Windows writes such statuses.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(status));
    outcome.how = formatted(tr("ended with the status %s"), hex);
  } else if (!outcome.ok) {
    outcome.how = formatted(tr("exit status %d"), static_cast<int>(status));
  }
  return outcome;
}

}  // namespace nopeustesti
