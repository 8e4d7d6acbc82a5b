#pragma once

#include <cstdio>
#include <string>

#include "files/files.h"
#include "run_data/result_record.h"

namespace nopeustesti {

struct SaveReport {
  bool saved = false;
  std::string failure;  // the kind of the failure that stopped a save, in the user's language
  // The file that failure met when it is not the results file: a valiaik.tmp in the way, say.
  std::string failure_path;
  std::string message;  // for the user beyond the screen's lines, "" when there is nothing
  // The file that was (or would have been) replaced, links followed.
  std::string target_path;
};

// Saves the record into the results file at the place its total gives, safely against other
// programs saving into the same file at the same time. Draws nothing. A failed save closes both
// channels and leaves the folder as it found it.
SaveReport saveRecord(FileChannels& files, const ResultRecord& record);

// Tells on err what the screen's lines do not say: the explanation, and for a failed save the
// results file and the reason. The file is named in shown_folder, the folder as the user gave
// it, and where a link was followed its target follows.
void tellAboutSave(const SaveReport& report, const std::string& folder,
                   const std::string& shown_folder, std::FILE* err);

}  // namespace nopeustesti
