/*
 * Decides whether an output may be written, then hands it to the writer that suits what its name
 * leads to. The path is looked up once; the guarded check and the writer both work on that one
 * target.
 */
#include "files/whole_output.h"

namespace nopeustesti {

std::string temporaryNameFor(const std::string& name, std::string_view suffix,
                             std::size_t longest_name) {
  const std::size_t frame = 2 + suffix.size();  // the leading dot and the dot before the suffix
  std::size_t kept = name.size();
  // With longest_name 20 and a six-byte suffix the frame is 8, so a 15-byte name keeps 12 bytes
  // and the result has 20, or fewer when the cut moves back to a character's start.
  if (longest_name > frame && kept > longest_name - frame) {
    kept = longest_name - frame;
    // Not in the middle of a character: its continuation bytes go with it.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  std::string temporary = ".";
  temporary.append(name, 0, kept);
  temporary += '.';
  temporary += suffix;
  return temporary;
}

OutputWritten writeOutputWhole(const std::string& path, const GuardedFile& guarded,
                               std::string_view bytes) {
  const OutputTarget target = lookUpOutputTarget(path);
  OutputWritten outcome{target.kind()};
  outcome.error = target.error();
  switch (target.kind()) {
    case OutputKind::NewFile:
    case OutputKind::RegularFile:
      outcome.refused = guarded.matchOf(target);
      if (outcome.refused != GuardedMatch::None) return outcome;
      return OutputWriter::replaceInFolder(target, guarded, bytes);
    case OutputKind::Stream:
      outcome.refused = guarded.matchOf(target);
      if (outcome.refused != GuardedMatch::None) return outcome;
      return OutputWriter::writeIntoStream(target, guarded, bytes);
    case OutputKind::Folder:
    case OutputKind::Socket:
    case OutputKind::BlockDevice:
    case OutputKind::Unreachable:
      break;
  }
  // Nothing was written: the kind alone makes written() false, even where error is 0.
  return outcome;
}

}  // namespace nopeustesti
