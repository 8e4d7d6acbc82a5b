#pragma once

// The real binary run to its end without a display, as over ssh, with what it printed.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "support/temp_dir.h"

namespace nopeustesti::e2e {

// Under the sanitizers a run takes a second or more.
inline constexpr std::chrono::seconds kTerminalTimeout{120};

struct Ran {
  std::optional<int> status;  // nothing when the program did not end in time
  std::string out;
  std::string err;
};

// Options for the program in the folder with no display at all, its output in <name>.out and
// <name>.err there.
ChildOptions withoutDisplay(const testing::TempDir& run, const std::string& name);

// Runs the program with the arguments to its end, as the options say; after the launcher and its
// arguments (such as taskset) when one is given.
Ran runWith(const testing::TempDir& run, const std::vector<std::string>& arguments,
            const ChildOptions& options, const std::string& name,
            const std::vector<std::string>& launcher = {});

// Whether jq finds the filter true of the JSON file; never of an empty or missing file.
bool jqHolds(const std::string& file, const std::string& filter);

}  // namespace nopeustesti::e2e
