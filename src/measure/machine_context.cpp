/*
 * Joins the system's readings, the processor topology and the build's own settings into one
 * context.
 */
#include "measure/machine_context.h"
#ifndef NOPEUSTESTI_VERSION
#define NOPEUSTESTI_VERSION "unknown"
#endif
#ifndef NOPEUSTESTI_BUILD_TYPE
#define NOPEUSTESTI_BUILD_TYPE "unknown"
#endif

namespace nopeustesti {

MachineContext readMachineContext(const std::string& system_root) {
  MachineContext context;
  readSystemContext(system_root, &context);
  context.topology = readProcessorTopology(system_root);
  // An empty list becomes 0, which readers take as unknown.
  context.allowed_processors = static_cast<int>(allowedProcessors().size());
  context.version = NOPEUSTESTI_VERSION;
  context.build_type = NOPEUSTESTI_BUILD_TYPE;
#if defined(__OPTIMIZE__)
  // GCC and Clang define __OPTIMIZE__ only when optimising; otherwise the field keeps its false.
  context.optimised = true;
#endif
  return context;
}

}  // namespace nopeustesti
