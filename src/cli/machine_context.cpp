/*
 * Collects facts about the machine at run time and about the build from macros. A system query
 * that fails raises no error but leaves an empty text, 0 processors or a load of -1.
 */
#include "cli/machine_context.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#ifndef NOPEUSTESTI_VERSION
#define NOPEUSTESTI_VERSION "unknown"
#endif
#ifndef NOPEUSTESTI_BUILD_TYPE
#define NOPEUSTESTI_BUILD_TYPE "unknown"
#endif

namespace nopeustesti {

namespace {

// The first "model name" line of /proc/cpuinfo, as x86 and most other Linux systems give it.
std::string processorModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // Searching backwards from position 0 can match only there, so this is a prefix test.
    if (line.rfind("model name", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

}  // namespace

MachineContext readMachineContext() {
  MachineContext context;
  context.processor = processorModel();
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  context.processors = online > 0 ? static_cast<int>(online) : 0;
  utsname names{};
  if (::uname(&names) == 0) context.kernel = std::string(names.sysname) + " " + names.release;
  double load = 0;
  // The call returns how many averages it filled in, -1 on failure.
  if (::getloadavg(&load, 1) == 1) context.load_average = load;
  context.version = NOPEUSTESTI_VERSION;
  context.build_type = NOPEUSTESTI_BUILD_TYPE;
#if defined(__OPTIMIZE__)
  // GCC and Clang define the macro when optimising, so this reflects the flags of this source
  // alone.
  context.optimised = true;
#endif
  return context;
}

}  // namespace nopeustesti
