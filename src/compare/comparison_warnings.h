#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/comparison_inputs.h"
#include "compare/gathered_entries.h"
#include "report/export_reader.h"

namespace nopeustesti {

// The warnings of a comparison, each naming the entries it concerns.

// How many entries a warning names before it counts the rest: its line stays a line.
inline constexpr std::size_t kEntriesNamed = 3;

// "A, B, C", or the first named and how many more; the texts whole, whatever bytes they hold.
std::string listed(const std::vector<std::string>& items, std::size_t named = kEntriesNamed);

// The files' own warnings in one line: a file alone by its name, as it says them; several by
// each warning once, with the entries whose files carry it.
void warnOfFilesOwnWarnings(const std::vector<FileWarnings>& files,
                            const std::deque<GatheredEntry>& entries,
                            std::vector<ComparisonWarning>& warnings);

// Files of different versions, or of different build types (each given in byte order).
void warnOfMixedFiles(const std::set<std::string>& versions,
                      const std::set<std::string>& build_types,
                      std::vector<ComparisonWarning>& warnings);

// The entries whose samples are too few for the exact test to reach below alpha against the
// baseline's, in any figure.
void warnOfTooFewSamples(const std::deque<ComparisonEntry>& entries, double alpha,
                         std::vector<ComparisonWarning>& warnings);

void warnOfSingleInvocations(const std::deque<ComparisonEntry>& entries, CompareUnit unit,
                             std::vector<ComparisonWarning>& warnings);

// Entries whose exports ran under different kernels, or could use different numbers of
// processors.
inline constexpr const char* kWarnMixedKernels = "mixed_kernels";
inline constexpr const char* kWarnMixedAllowedProcessors = "mixed_allowed_processors";

// Exports of different operating systems, told by the first word of their kernel ("Linux",
// "Windows"), in one comparison, pooled or not: each system with the entries that ran under it.
inline constexpr const char* kWarnMixedOperatingSystems = "mixed_operating_systems";
void warnOfMixedOperatingSystems(const std::deque<GatheredEntry>& gathered,
                                 const SharedTexts& kernel_names,
                                 std::vector<ComparisonWarning>& warnings);

// Entries whose exports disagree on the processor, on the copies they ran or on how the copies
// were timed; on the kernel, or on the processors they could use.
void warnOfMixedEntries(const std::deque<GatheredEntry>& gathered, const SharedTexts& kernels,
                        std::vector<ComparisonWarning>& warnings);

// The names in a folder that look like exports and cannot be read as any: they are left out.
inline constexpr const char* kWarnLeftOutFiles = "left_out_files";
void warnOfLeftOutFiles(const std::vector<LeftOutFile>& left_out,
                        std::vector<ComparisonWarning>& warnings);

// Exports that all pool into one entry, which has nothing to be compared with: how to give two.
inline constexpr const char* kWarnSingleEntry = "single_entry";
void warnOfASingleEntry(const Comparison& comparison, std::vector<ComparisonWarning>& warnings);

}  // namespace nopeustesti
