// Any bytes as the results file, then a save: the save either fails and leaves the file byte
// for byte as it was, or succeeds and keeps every record the old file held, plus the new one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "platform/headless/headless_platform.h"
#include "results/save_result.h"
#include "run_data/program_state.h"
#include "run_data/result_record.h"
#include "text/failure.h"

namespace {

using namespace nopeustesti;

// Complete records up to the end of the file, empty lines between them passed over; -1 when the
// file has a record cut short, a number too large for a single, or a byte 26 with more behind
// it (which a save must refuse, or it would lose what is behind) in it.
long countRecords(const std::string& directory) {
  FileChannels files(directory);
  long count = 0;
  try {
    files.openFile(kResultsFileName, 1, FileMode::Input);
  } catch (const Failure&) {
    return 0;
  }
  for (;;) {
    std::string description;
    try {
      description = files.readText(1);
    } catch (const Failure& failure) {
      return failure.kind() == FailureKind::EndMarkWithDataBehind ? -1 : count;
    }
    if (description.empty()) continue;
    try {
      readTimes(files, 1);
    } catch (const Failure&) {
      return -1;
    }
    ++count;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = fuzzing::fuzzDirectory();
  const std::string results = directory + "/vekaro42.dat";
  fuzzing::writeWholeFile(results, data, size);
  const std::string before = fuzzing::readWholeFile(results);
  const long records_before = countRecords(directory);

  HeadlessPlatform platform({" "});
  ProgramState state(platform, directory);
  state.console.enterGraphicsMode();
  state.description = "Fuzz";
  float total = 1;
  if (size >= sizeof total) std::memcpy(&total, data, sizeof total);
  state.times = {1, 1, 1, 1, total};
  if (saveResult(state) != Screen::ComparisonTable) std::abort();

  const std::string after = fuzzing::readWholeFile(results);
  if (after != before) {
    // Saved: a cut or damaged record must have stopped the save, and nothing may be lost.
    if (records_before < 0) std::abort();
    if (countRecords(directory) != records_before + 1) std::abort();
  }
  return 0;
}
