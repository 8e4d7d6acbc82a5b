/*
 * Counts what sysfs lists: each cpuN folder with a readable package and core id becomes one
 * logical processor, and the distinct ids give sockets and cores. The affinity functions work on
 * the kernel's processor mask instead and share no state with the count. A missing folder or a
 * refused mask gives zeros or an empty list, not an error.
 */
#include "measure/processor_topology.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "files/paths.h"

namespace nopeustesti {

namespace {

constexpr const char* kCpuFolder = "sys/devices/system/cpu";

bool readNumber(const std::string& path, int* value) {
  std::ifstream file(path);
  return static_cast<bool>(file >> *value);
}

// The names cpu0, cpu1, ... in the folder; not cpufreq, cpuidle and the like.
std::vector<std::string> processorFolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    // The size test comes first because all_of is true for an empty range, so a bare "cpu" would
    // pass as a processor.
    if (name.size() > 3 && name.rfind("cpu", 0) == 0 &&
        std::all_of(name.begin() + 3, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
      names.push_back(name);
    }
  }
  ::closedir(directory);
  return names;
}

}  // namespace

ProcessorTopology readProcessorTopology(const std::string& system_root) {
  const std::string folder = joinedPath(system_root, kCpuFolder);
  std::set<int> sockets;
  // Keyed by socket and core together, since core ids may repeat from one socket to the next: two
  // sockets with cores 0 to 3 and two threads each give 16 logical, 8 cores, 2 sockets.
  std::map<std::pair<int, int>, int> threads_of_core;
  ProcessorTopology topology;
  for (const std::string& name : processorFolders(folder)) {
    const std::string topology_folder = folder + "/" + name + "/topology/";
    int socket = 0;
    int core = 0;
    // An offline processor has no topology: it runs nothing of ours.
    if (!readNumber(topology_folder + "physical_package_id", &socket) ||
        !readNumber(topology_folder + "core_id", &core)) {
      continue;
    }
    ++topology.logical;
    sockets.insert(socket);
    ++threads_of_core[{socket, core}];
  }
  topology.sockets = static_cast<int>(sockets.size());
  topology.cores = static_cast<int>(threads_of_core.size());
  for (const auto& [core, threads] : threads_of_core) {
    topology.threads_per_core = std::max(topology.threads_per_core, threads);
  }
  return topology;
}

std::vector<int> allowedProcessors() {
  std::vector<int> processors;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // 0 asks for the calling thread's mask, so a thread already pinned gets back just its own
  // processor.
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) processors.push_back(cpu);
  }
  return processors;
}

int pinThisThreadTo(int processor) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  // The pthread call returns the error number itself and leaves errno out of it.
  return ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
}

}  // namespace nopeustesti
