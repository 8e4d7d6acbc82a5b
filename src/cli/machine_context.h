#pragma once

#include <string>

namespace nopeustesti {

// What makes measured figures comparable between machines and runs.
struct MachineContext {
  std::string processor;     // the model name, "" when the system does not say
  int processors = 0;        // online logical processors
  std::string kernel;        // system name and release, e.g. "Linux 6.1.0-18-amd64"
  double load_average = -1;  // over the last minute at the start; -1 when unknown
  std::string version;       // the program's version
  std::string build_type;    // the build type it was compiled as
  bool optimised = false;    // compiled with optimisation, as figures worth comparing need
};

MachineContext readMachineContext();

}  // namespace nopeustesti
