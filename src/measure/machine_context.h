#pragma once

#include <string>

#include "measure/processor_topology.h"

namespace nopeustesti {

// What makes measured figures comparable between machines and runs.
struct MachineContext {
  std::string host;            // the host name, "" when the system does not say
  std::string processor;       // the model name, "" when the system does not say
  int processors = 0;          // online logical processors
  double frequency_mhz = -1;   // the first processor's clock now; -1 when unknown
  std::string governor;        // its frequency governor ("performance", ...), "" when unknown
  std::string kernel;          // system name and release, e.g. "Linux 6.1.0-18-amd64"
  double load_average = -1;    // over the last minute at the start; -1 when unknown
  std::string version;         // the program's version
  std::string build_type;      // the build type it was compiled as
  bool optimised = false;      // compiled with optimisation, as figures worth comparing need
  ProcessorTopology topology;  // how the logical processors stand on cores and sockets
  int allowed_processors = 0;  // how many this process may run on; 0 when unknown
};

// Reads the context from the system, with what needs no privileges: /proc and /sys under
// system_root ("/" but in the tests, which give a folder of their own readings).
MachineContext readMachineContext(const std::string& system_root = "/");

// What the system's own body reads: the host, the processor's name, count and clock, the
// governor, the kernel and the load. On Linux from /proc, /sys and uname. On Windows from the
// system's calls and registry, where system_root is not used: the processor's name as the
// processor gives it (as Linux's /proc/cpuinfo does), its clock as the registry has it (the
// rated one, not the one now), no governor and no load average (Windows has neither), and as
// the kernel "Windows" with the version, such as "Windows 10.0.19045".
void readSystemContext(const std::string& system_root, MachineContext* context);

}  // namespace nopeustesti
