#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/failure.h"

namespace nopeustesti {

#ifdef _WIN32
// mingw's <sys/types.h> has no owners of files; the members that keep them stay unused there.
using uid_t = unsigned int;
using gid_t = unsigned int;
#endif

// Puts a folder's changed entries on the disk: 0, or the error number.
using SyncFolder = int (*)(const FileHandle& folder);
// The system's sync of the folder; a file system that cannot sync a folder (EINVAL) counts as
// done. The system's part (file_system.h), as are finalTargetOf and FileReplacement.
int syncFolderToDisk(const FileHandle& folder);

struct ReplacementSettings {
  // How long a save waits for another one to finish with the file. A save of a million records
  // takes about a second; a lock held for longer belongs to a save that hangs.
  std::chrono::milliseconds lock_wait{10'000};
  // Asked between tries while the lock is held elsewhere: true ends the wait at once (the user
  // closed the window, say), and the rewrite fails with nothing written. Empty: wait it out.
  std::function<bool()> wait_abandoned;
  SyncFolder sync_folder = &syncFolderToDisk;
  // Called with the temporary file written, checked and still held, right before the rename:
  // tests hold a save there while another one runs.
  std::function<void()> before_rename;
};

// Where the file of that name really lives, symbolic links followed as a rewrite follows them,
// for naming it: as far as the links can be followed, so the missing file that a link leading
// nowhere names; the name itself when it is no link or the links run in a loop.
std::string finalTargetOf(const std::string& path);

// One rewrite of a file that other processes, users and machines may rewrite at the same time,
// through the same name, a symbolic link or a network share. The file is replaced as a whole: a
// fresh temporary file beside it is written, put on the disk and renamed over it, so the name
// always holds the whole old file or the whole new one.
//
// Rewrites are serialised by an exclusive lock on the file itself, of the kind that network
// clients carry to the server: it is what every machine shares, whatever path leads to it, and
// no further file appears in the folder. The lock belongs to the open file, so closing another
// handle of the file, as a channel that read it does, does not drop it (on POSIX systems
// fcntl's F_OFD_SETLK, which NFS and SMB clients carry). Since the file is replaced by a rename,
// a waiting rewrite may get the lock of a file that no longer has the name; it then opens the
// name anew and tries again.
//
// The temporary file's name is shared by every results file whose real file is in the same
// folder, so it is locked too, from its creation to the rename: a save removes a temporary file
// only while it holds that file's lock and the name still leads to it, and renames only the file
// it created and still holds. A temporary file that a save holds makes another save wait; one
// that nobody holds was left by a crash (or by a program that does not lock it) and goes.
//
// Every call that fails throws Failure and leaves the file as it was; a rewrite that does not
// happen removes its temporary file again.
class FileReplacement {
 public:
  // Locks the file, waiting at most settings.lock_wait for another rewrite to end. Symbolic
  // links are followed to the file they lead to, which is the one locked and replaced, so that
  // the links stay. A missing file is created empty to hold the lock (and removed again if the
  // rewrite does not happen). Refused: anything but a regular file, a link that leads nowhere
  // or in a loop, a file with other hard links (replacing it would part it from them) and a
  // write-protected file, also for root.
  FileReplacement(const std::string& folder, std::string_view name, std::string_view temporary_name,
                  const ReplacementSettings& settings);
  // Unlocks; removes the temporary file when the rename did not happen, and a file created
  // for the lock if it is still empty and was not replaced.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The locked file opened anew, read-only, at its first byte.
  FileHandle openForReading();

  // Creates the temporary file beside the real file, with the file's owner, group and mode as
  // far as the system allows. A temporary file already there is removed first, never written
  // through, once no other save holds it (waiting at most settings.lock_wait for that). Returns
  // it opened for writing; a second call starts the temporary file anew.
  FileHandle createTemporary();

  // Renames the temporary file over the file. Once this returns the rewrite has happened: the
  // result is 0, or the error number of the folder sync that followed the rename.
  int replace();

  // Where the file really lives, links followed.
  const std::string& filePath() const;

 private:
  // What the rewrite holds, in the system's own terms.
  class Held;
  std::unique_ptr<Held> held_;
};

}  // namespace nopeustesti
