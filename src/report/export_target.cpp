/*
 * Gives the words that finish a "cannot write" message for an output that is turned down, and
 * builds the guard over a folder's results file and its temporary file.
 */
#include "report/export_target.h"

#include <cstring>

#include "run_data/result_record.h"
#include "text/messages.h"

namespace nopeustesti {

GuardedFile resultsFilesIn(const std::string& results_folder) {
  return GuardedFile(results_folder, kResultsFileName, kTemporaryFileName);
}

std::string whyNotWritten(OutputKind kind, int error) {
  switch (kind) {
    case OutputKind::Folder:
      return tr("it is a folder");
    case OutputKind::Socket:
      return tr("it is a socket");
    case OutputKind::BlockDevice:
      return tr("it is a block device");
    case OutputKind::Unreachable:
      // Only this kind reads error, an errno value whose text comes from the system rather than
      // from tr().
      return std::strerror(error);
    case OutputKind::NewFile:
    case OutputKind::RegularFile:
    case OutputKind::Stream:
      break;
  }
  return "";
}

std::string whyRefused(GuardedMatch match) {
  switch (match) {
    case GuardedMatch::File:
      return tr("it is the results file");
    case GuardedMatch::Temporary:
      return tr("it is the results file's temporary file");
    case GuardedMatch::None:
      break;
  }
  return "";
}

}  // namespace nopeustesti
