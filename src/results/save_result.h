#pragma once

#include <string>

#include "console/files.h"
#include "program_state.h"
#include "results/result_record.h"
#include "screen.h"

namespace nopeustesti {

struct SaveReport {
  bool saved = false;
  std::string failure;  // the kind of the failure that stopped a save
  std::string message;  // for the user beyond the screen's lines, "" when there is nothing
  // The file that was (or would have been) replaced, links followed; "" when the save did not
  // get that far.
  std::string target_path;
};

// Saves the record into the results file at the place its total gives, safely against other
// programs saving into the same file at the same time. Draws nothing. A failed save closes both
// channels and leaves the folder as it found it.
SaveReport saveRecord(FileChannels& files, const ResultRecord& record);

// Closes both channels of a save that failed, whatever the closes report.
void closeChannelsOfASave(FileChannels& files);

// Saves the run's description and times into the results file at the place its total gives,
// reports the outcome under the results screen and, after a key, leads to the comparison table.
Screen saveResult(ProgramState& state);

}  // namespace nopeustesti
