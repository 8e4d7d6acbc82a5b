#pragma once

#include <string>
#include <vector>

namespace nopeustesti {

// How the logical processors stand on cores and sockets, so that a scaling can be read against
// the real cores: 0 where the system does not say.
struct ProcessorTopology {
  int logical = 0;           // logical processors with a topology of their own
  int cores = 0;             // distinct cores over all sockets
  int sockets = 0;           // distinct physical packages
  int threads_per_core = 0;  // the most SMT siblings any core has
};

// Reads sys/devices/system/cpu/cpu*/topology under system_root, which needs no privileges. On
// Windows the system tells it (GetLogicalProcessorInformationEx), and system_root is not used.
ProcessorTopology readProcessorTopology(const std::string& system_root);

// The processors this process may run on, from its affinity mask, in ascending order; empty when
// the system does not say. On Windows those of the process's processor group, numbered within it.
std::vector<int> allowedProcessors();

// Pins the calling thread to the processor, one of allowedProcessors(); 0 when pinned, else the
// error number (EINVAL on Windows, which gives no other).
int pinThisThreadTo(int processor);

}  // namespace nopeustesti
