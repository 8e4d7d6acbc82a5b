#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/system_errors.h"

namespace nopeustesti {

// A file handle is a handle of the Windows file system on this system.
inline HANDLE handleOf(const FileHandle& file) {
  return reinterpret_cast<HANDLE>(file.native());
}
inline FileHandle::Native nativeOf(HANDLE handle) {
  return reinterpret_cast<FileHandle::Native>(handle);
}

// The error number of a Windows error, in the C library's terms where it has one.
int errorNumberOf(DWORD error);
// errno set from GetLastError(); returns it.
int errorFromLastError();

// A path in UTF-8, as the program holds every path, in the UTF-16 of the wide calls. A path too
// long for the old limit is made absolute with the "\\?\" prefix, which lifts it. Nothing for
// bytes that are no UTF-8 (errno EILSEQ).
std::optional<std::wstring> widePath(const std::string& path);
// UTF-16 from the system in UTF-8, without the "\\?\" prefix where the rest is a drive's or a
// share's path, so that a path shown reads as the user writes it.
std::string utf8Of(std::wstring_view wide);

// Whether a path's steps are parted by this byte: both slashes are, on this system.
inline bool isSeparator(char c) {
  return c == '/' || c == '\\';
}
// The folder part of a path as this system reads it: "." for a bare name, the drive's or the
// share's root kept whole ("C:\", "\\server\share\").
std::string folderPartOf(const std::string& path);
// The name inside the folder, parted from it by "\" where the folder's path has that separator
// and by "/" otherwise, as on other systems; not doubled; the bare name when the folder is "".
std::string pathInFolder(const std::string& folder, std::string_view name);
// The last step of a path.
std::string lastStepOf(const std::string& path);

// The identity of an open file: its volume's serial number and its index on that volume.
std::optional<FileIdentity> identityOfHandle(HANDLE handle);

// How an open treats a link (a symbolic link, a junction, a mount point) at the name itself.
enum class AtLink { Follow, Refuse, Open };

// CreateFileW sharing reading, writing and removal with everyone, as every open of the program
// does, so that none of them stands in another's way or in a rename's; tried again for a while
// when another program holds the file without sharing it (a virus scanner, say). A folder opens
// as well, so that its kind can be told. Refuse fails with ELOOP at a link, and Open opens the
// link itself; other reparse points (a cloud file's placeholder) are files like any other. The
// handle, or an invalid one with the error number in errno.
FileHandle openPath(const std::wstring& path, DWORD access, DWORD disposition, AtLink at_link,
                    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    DWORD attributes = FILE_ATTRIBUTE_NORMAL);

// Whether the handle, opened at the link itself, is a link: a name standing for another.
bool isLink(HANDLE handle);

// Where the open file or folder really is, every link followed, in UTF-8 as utf8Of gives it.
std::optional<std::string> finalPathOf(HANDLE handle);

// Renames the open file (opened with DELETE access) to the path, replacing a file there, in
// one step that handles still open on the replaced file do not stop: Windows 10's rename (from
// 1607, on NTFS). 0, kRenameNotOffered where the system or the file system has no such rename,
// or the error number.
inline constexpr int kRenameNotOffered = -2;
int renameReplacingOpenFile(HANDLE file, const std::wstring& new_path);
// The classic rename, which replaces a file only while no handle is open on it: tried again
// while another program holds it open, until the deadline. 0 or the error number.
int renameClassic(HANDLE file, const std::wstring& new_path,
                  std::chrono::steady_clock::time_point deadline);
// The first where the system has it, else the second.
int renameOver(HANDLE file, const std::wstring& new_path,
               std::chrono::steady_clock::time_point deadline);

// The ranges the rewrites lock. A lock of Windows keeps everyone from the bytes it covers, so
// a file that others read is locked only far past its end, where no byte is ever read: the lock
// of a rewrite of another system on the whole file (an fcntl lock through Samba, an NFS client
// or Wine) covers that byte as well, so the two meet.
enum class LockRange { Whole, PastTheEnd };
inline constexpr int kLocked = 0;
inline constexpr int kHeldElsewhere = -1;
// An exclusive lock without waiting: kLocked, kHeldElsewhere, or the error number (EINVAL for
// a share whose server has no locks).
int lockWithoutWaiting(HANDLE file, LockRange range);
void unlockRange(HANDLE file, LockRange range);

// Removes the open file (opened with DELETE access) itself, whatever its name leads to now.
bool removeOpenFile(HANDLE file);

// The lock file of the rewrites of the results files in one folder: the temporary file's name
// with ".lck" for its extension.
std::string lockNameFor(std::string_view temporary_name);

}  // namespace nopeustesti
