/*
 * Asks the system for variable-sized records, one per core and one per package, and sums them into
 * the topology; without records the counts stay 0. The affinity functions use a plain bit mask,
 * bit n standing for processor n, so they reach no further than one word's worth of processors.
 */
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <vector>

#include "measure/processor_topology.h"

namespace nopeustesti {

namespace {

// The system's records of one relation between the logical processors; empty when it does not
// give them.
std::vector<char> relationRecords(LOGICAL_PROCESSOR_RELATIONSHIP relation) {
  DWORD size = 0;
  ::GetLogicalProcessorInformationEx(relation, nullptr, &size);
  // The first call has no buffer and is expected to fail, telling the size needed; any other
  // outcome means there is nothing to fetch.
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::vector<char> records(size);
  auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(records.data());
  if (!::GetLogicalProcessorInformationEx(relation, first, &size)) return {};
  records.resize(size);
  return records;
}

// Calls each with every record, which are of different sizes.
template <typename Each>
void forEachRecord(const std::vector<char>& records, Each each) {
  // Relationship and Size, the two DWORDs at the head of a record, must lie inside the buffer
  // before Size can be read.
  for (std::size_t at = 0; at + sizeof(DWORD) * 2 <= records.size();) {
    const auto* record =
        reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(records.data() + at);
    // A size of 0 would leave the position where it is and loop forever.
    if (record->Size == 0) break;
    each(*record);
    at += record->Size;
  }
}

}  // namespace

ProcessorTopology readProcessorTopology(const std::string&) {
  ProcessorTopology topology;
  forEachRecord(relationRecords(RelationProcessorCore),
                [&](const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX& core) {
                  int threads = 0;
                  for (WORD group = 0; group < core.Processor.GroupCount; ++group) {
                    // Each set bit is one logical processor of this core: a mask of 0x3 adds 2.
                    // With cores of both kinds, the largest count ends up in threads_per_core.
                    threads += std::popcount(core.Processor.GroupMask[group].Mask);
                  }
                  ++topology.cores;
                  topology.logical += threads;
                  topology.threads_per_core = std::max(topology.threads_per_core, threads);
                });
  forEachRecord(relationRecords(RelationProcessorPackage),
                [&](const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX&) { ++topology.sockets; });
  return topology;
}

std::vector<int> allowedProcessors() {
  std::vector<int> processors;
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return processors;
  for (int cpu = 0; cpu < static_cast<int>(sizeof process * 8); ++cpu) {
    if ((process >> cpu) & 1) processors.push_back(cpu);
  }
  return processors;
}

int pinThisThreadTo(int processor) {
  // Checked before the shift, which is undefined for a negative count or one as wide as the mask.
  if (processor < 0 || processor >= static_cast<int>(sizeof(DWORD_PTR) * 8)) return EINVAL;
  const DWORD_PTR one = DWORD_PTR{1} << processor;
  // The call returns the thread's previous mask, so nonzero means success.
  return ::SetThreadAffinityMask(::GetCurrentThread(), one) != 0 ? 0 : EINVAL;
}

}  // namespace nopeustesti
