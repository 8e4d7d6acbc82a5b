// The machine's context as Windows tells it.
#include <windows.h>

#include <gtest/gtest.h>

#include "measure/machine_context.h"
#include "measure/processor_topology.h"

namespace nopeustesti::testing {
namespace {

TEST(WindowsMachineContext, NamesTheSystemAndTheProcessors) {
  const MachineContext context = readMachineContext();
  // "Windows 10.0.19045": what --compare reads the system from.
  EXPECT_EQ(context.kernel.rfind("Windows ", 0), 0u) << context.kernel;
  EXPECT_NE(context.kernel.find('.'), std::string::npos) << context.kernel;
  EXPECT_FALSE(context.host.empty());
  EXPECT_FALSE(context.processor.empty());
  EXPECT_EQ(context.processor.front() == ' ' || context.processor.back() == ' ', false)
      << "'" << context.processor << "'";
  EXPECT_EQ(context.processors, static_cast<int>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
  // Windows has neither.
  EXPECT_EQ(context.governor, "");
  EXPECT_EQ(context.load_average, -1);
}

TEST(WindowsMachineContext, CountsTheCoresOfTheLogicalProcessors) {
  const ProcessorTopology topology = readProcessorTopology("/");
  EXPECT_EQ(topology.logical, static_cast<int>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
  EXPECT_GE(topology.sockets, 1);
  EXPECT_GE(topology.cores, topology.sockets);
  EXPECT_LE(topology.cores, topology.logical);
  EXPECT_GE(topology.threads_per_core, 1);
  // A bound and not an equality, since cores may differ in their threads: 8 cores of two threads
  // and 8 of one make 24 logical processors, while 16 * 2 = 32.
  EXPECT_GE(topology.cores * topology.threads_per_core, topology.logical);
}

TEST(WindowsMachineContext, PinsToTheProcessorsItMayRunOn) {
  const std::vector<int> allowed = allowedProcessors();
  ASSERT_FALSE(allowed.empty());
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
  // Bit n of the affinity mask stands for processor n, so each number listed must have its bit set
  // in the process's own mask.
  for (const int cpu : allowed) EXPECT_TRUE((process >> cpu) & 1) << cpu;
  EXPECT_EQ(pinThisThreadTo(allowed.back()), 0);
  EXPECT_EQ(static_cast<int>(::GetCurrentProcessorNumber()), allowed.back());
  // A 64-bit mask has bits 0 to 63, so 64 is the first number that cannot be pinned to. The thread
  // is still pinned by the call above, hence the process's whole mask is put back afterwards.
  EXPECT_NE(pinThisThreadTo(64), 0);
  ::SetThreadAffinityMask(::GetCurrentThread(), process);
}

}  // namespace
}  // namespace nopeustesti::testing
