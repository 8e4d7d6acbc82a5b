/*
 * Fills the system's part of the machine context on Windows from cpuid, the registry and system
 * calls. The readings do not depend on each other: one that fails leaves its field empty or at an
 * unknown value, and the rest still go on.
 */
#include <windows.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstring>
#include <string>

#include "measure/machine_context.h"
#include "text/wide_text.h"

namespace nopeustesti {

namespace {

constexpr const wchar_t* kFirstProcessorKey = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  // A blank text must leave here, since substr from npos would throw.
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The processor's brand string, as Linux's /proc/cpuinfo gives it as the model name, so that
// the exports of one machine under the two systems name one processor; "" where it has none.
std::string brandOfProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int highest = __get_cpuid_max(0x80000000, nullptr);
  // The brand text lies in three leaves, 0x80000002 to 0x80000004, so the last of them must be
  // supported.
  if (highest < 0x80000004) return "";
  // Three leaves of 16 bytes fill 48; the 49th stays zero and ends the string.
  char brand[49] = {};
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    unsigned int registers[4] = {};
    __get_cpuid(0x80000002 + leaf, &registers[0], &registers[1], &registers[2], &registers[3]);
    std::memcpy(brand + leaf * 16, registers, sizeof registers);
  }
  return trimmed(brand);
#else
  return "";
#endif
}

std::string registryText(const wchar_t* key, const wchar_t* name) {
  wchar_t text[256] = {};
  // Counted in bytes, not characters, with the last element held back so that it stays zero. A
  // longer value makes the call fail and gives "".
  DWORD size = sizeof text - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS) {
    return "";
  }
  return trimmed(utf8FromWide(text));
}

double registryMegahertz() {
  DWORD mhz = 0;
  DWORD size = sizeof mhz;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kFirstProcessorKey, L"~MHz", RRF_RT_REG_DWORD, nullptr,
                     &mhz, &size) != ERROR_SUCCESS ||
      mhz == 0) {
    // A clock of 0 counts as unknown, like a failed reading.
    return -1;
  }
  return mhz;
}

// The version as the system itself has it: GetVersionEx tells a program without a manifest
// that it runs on Windows 8.
std::string windowsVersion() {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return "Windows";
  const auto get_version = reinterpret_cast<RtlGetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW version{};
  // The call needs the structure's size set beforehand; it returns 0 on success.
  version.dwOSVersionInfoSize = sizeof version;
  if (get_version == nullptr || get_version(&version) != 0) return "Windows";
  return "Windows " + std::to_string(version.dwMajorVersion) + "." +
         std::to_string(version.dwMinorVersion) + "." + std::to_string(version.dwBuildNumber);
}

}  // namespace

void readSystemContext(const std::string&, MachineContext* context) {
  wchar_t host[256] = {};
  // In characters: going in it is the room in the buffer, coming out the name's length without its
  // closing null, which is what the view needs.
  DWORD host_size = sizeof host / sizeof host[0];
  if (::GetComputerNameExW(ComputerNameDnsHostname, host, &host_size)) {
    context->host = utf8FromWide(std::wstring_view(host, host_size));
  }
  context->processor = brandOfProcessor();
  if (context->processor.empty()) {
    context->processor = registryText(kFirstProcessorKey, L"ProcessorNameString");
  }
  // Counts over all processor groups, as one group holds at most 64 logical processors.
  const DWORD processors = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  context->processors = static_cast<int>(processors);
  context->frequency_mhz = registryMegahertz();
  context->kernel = windowsVersion();
}

}  // namespace nopeustesti
