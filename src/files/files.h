#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_replacement.h"
#include "files/file_system.h"

namespace nopeustesti {

enum class FileMode { Input, Output };

inline constexpr int kMaxChannel = 255;

class OpenFile;  // one open channel (open_file.h)

// Sequential text files on channels 1 to 255, named relative to one folder (the current
// folder in the program, a temporary one in tests). Every failing operation throws Failure.
class FileChannels {
 public:
  explicit FileChannels(std::string folder = ".");
  ~FileChannels();  // closes every channel, writing out what is held
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // Input opens an existing file at its first byte; Output creates or empties the file.
  void openFile(std::string_view name, int channel, FileMode mode);

  // The next item as text: up to a comma or the line end, or a quoted text. A byte 26
  // (Ctrl-Z) ends the text, like the file's end, when only blanks, line ends and bytes 26
  // follow it; one with anything else behind it fails every read that meets it (failure
  // EndMarkWithDataBehind, naming its line), since the text goes on behind it.
  std::string readText(int channel);
  // The next item as a number: up to a blank, a comma or the line end.
  float readNumber(int channel);

  // One line ended by CR LF: the text's bytes, or the number in the default number form.
  void writeLine(int channel, std::string_view text);
  void writeLine(int channel, float number);

  // Writes out what is held and closes; a channel that is not open is left alone.
  void closeFile(int channel);
  void closeAll();

  // Writes out what is held for an output channel and has the system put it on the disk.
  void syncFile(int channel);
  // Whether the last item read on the input channel ended at a line end (and not at a comma,
  // the end of the file, or a byte left for the next read).
  bool lastItemEndedLine(int channel);
  // Fails as the next read would when the input channel stands at a byte 26 with data behind
  // it: for an item that ran into one, which is cut rather than at the end of the text.
  void failAtDamagedEndMark(int channel);

  // Opens the channel on a file opened elsewhere (by a FileReplacement, say); the channel owns
  // it from the call on, also when the call fails. Only a regular file is taken.
  void adoptFile(int channel, FileHandle file, FileMode mode);

  bool isOpen(int channel) const;

  // The folder the names are relative to.
  const std::string& folder() const { return folder_; }
  // How files in that folder are replaced; tests set faults and short waits here.
  ReplacementSettings& replacementSettings() { return replacement_settings_; }

 private:
  std::string pathOf(std::string_view name) const;
  OpenFile& openChannel(int channel);

  std::string folder_;
  ReplacementSettings replacement_settings_;
  std::array<std::unique_ptr<OpenFile>, kMaxChannel + 1> channels_;
};

// Whether the text's last byte is something other than a line end (a line feed, or a carriage
// return, which ends a line as the reader takes it): its last line was cut or
// written by hand, and its last item may be incomplete. The text ends before a byte 26 that
// only blanks, line ends and bytes 26 follow (an old editor's end mark), and otherwise at the
// end of the file. False for an empty or unreadable file.
bool lastLineLacksLineEnd(const std::string& path);

}  // namespace nopeustesti
