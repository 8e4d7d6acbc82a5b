#include "measure/machine_context.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include "files/paths.h"

namespace nopeustesti {

namespace {

constexpr const char* kCpuFreq = "sys/devices/system/cpu/cpu0/cpufreq/";

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::string cpuinfoValue(const std::string& root, const std::string& key) {
  std::ifstream cpuinfo(joinedPath(root, "proc/cpuinfo"));
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

// The first word of a file, "" when it cannot be read.
std::string firstWord(const std::string& path) {
  std::ifstream file(path);
  std::string word;
  file >> word;
  return word;
}

double numberOr(const std::string& text, double fallback) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    return used > 0 ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

void readSystemContext(const std::string& system_root, MachineContext* context) {
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) == 0) context->host = host.data();
  context->processor = cpuinfoValue(system_root, "model name");
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  context->processors = online > 0 ? static_cast<int>(online) : 0;
  // cpufreq gives kHz where the system scales the clock; /proc/cpuinfo the clock it last saw.
  const double khz =
      numberOr(firstWord(joinedPath(system_root, std::string(kCpuFreq) + "scaling_cur_freq")), -1);
  context->frequency_mhz =
      khz > 0 ? khz / 1000 : numberOr(cpuinfoValue(system_root, "cpu MHz"), -1);
  context->governor =
      firstWord(joinedPath(system_root, std::string(kCpuFreq) + "scaling_governor"));
  utsname names{};
  if (::uname(&names) == 0) context->kernel = std::string(names.sysname) + " " + names.release;
  context->load_average = numberOr(firstWord(joinedPath(system_root, "proc/loadavg")), -1);
}

}  // namespace nopeustesti
