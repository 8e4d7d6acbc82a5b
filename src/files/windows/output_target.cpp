#include "files/output_target.h"

#include <cerrno>

#include "files/windows/win32.h"

// The names of this system: a link (a symbolic link, a junction) at the name is followed here,
// to the file it leads to, which is then the one replaced; links in the folders of the path are
// followed by Windows itself. The final folder is held open without letting anyone remove or
// rename it, so that what is done there afterwards is done in that folder. A device (NUL, CON,
// COM1, \\.\pipe\name) is a stream; a disk or a volume (\\.\C:) is never written.

namespace nopeustesti {

namespace {

constexpr DWORD kHeldFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

FileHandle openFolder(const std::string& path) {
  const std::optional<std::wstring> wide = widePath(path);
  if (!wide) return {};
  FileHandle folder = openPath(*wide, FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY, OPEN_EXISTING,
                               AtLink::Follow, kHeldFolderSharing);
  if (!folder.valid()) return folder;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return {};
  }
  return folder;
}

// A name of a device's own ("\\.\..."), or one of the names that stand for a device in every
// folder (NUL, CON, COM1, ...), which are never files.
bool namesADevice(const std::string& path) {
  return path.starts_with("\\\\.\\") || path.starts_with("//./");
}

// Windows says "path not found" both where a folder on the way is missing and where it is a
// file; POSIX tells the two apart (ENOENT, ENOTDIR), and so does the message.
int errorOfPathNotFound(const std::string& path) {
  const std::optional<std::wstring> folder = widePath(folderPartOf(path));
  return folder && GetFileAttributesW(folder->c_str()) != INVALID_FILE_ATTRIBUTES ? ENOTDIR
                                                                                  : ENOENT;
}

}  // namespace

std::optional<FileIdentity> identityOfOpenFile(const FileHandle& file) {
  if (GetFileType(handleOf(file)) != FILE_TYPE_DISK) return std::nullopt;
  return identityOfHandle(handleOf(file));
}

std::optional<FileIdentity> identityOfStandardOutput() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return std::nullopt;
  if (GetFileType(output) != FILE_TYPE_DISK) return std::nullopt;
  return identityOfHandle(output);
}

std::optional<FileIdentity> identityAt(const FileHandle& folder, const std::string& name) {
  const std::optional<std::string> folder_path = finalPathOf(handleOf(folder));
  if (!folder_path) return std::nullopt;
  const std::optional<std::wstring> wide = widePath(pathInFolder(*folder_path, name));
  if (!wide) return std::nullopt;
  const FileHandle file = openPath(*wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Open);
  if (!file.valid()) return std::nullopt;
  return identityOfHandle(handleOf(file));
}

// The look-up's steps, which fill in the target.
struct OutputTargetLookUp {
  OutputTarget target;

  OutputTarget unreachable(int error) {
    target.kind_ = OutputKind::Unreachable;
    target.error_ = error;
    target.folder_.reset();
    target.folder_identity_.reset();
    target.identity_.reset();
    target.final_path_.clear();
    return std::move(target);
  }
  // The target in the folder of the path, under its last step.
  bool holdFolderOf(const std::string& path) {
    target.folder_ = openFolder(folderPartOf(path));
    if (!target.folder_.valid()) return false;
    target.folder_identity_ = identityOfHandle(handleOf(target.folder_));
    target.name_ = lastStepOf(path);
    return true;
  }
  OutputTarget look(const std::string& path);
  OutputTarget stream(const std::string& path, DWORD type);
};

OutputTarget OutputTargetLookUp::stream(const std::string& path, DWORD type) {
  target.kind_ = OutputKind::Stream;
  target.character_device_ = type == FILE_TYPE_CHAR;
  target.name_ = path;  // opened by its own name, in no folder
  return std::move(target);
}

OutputTarget OutputTargetLookUp::look(const std::string& path) {
  if (path.empty()) return unreachable(ENOENT);
  const std::optional<std::wstring> wide = widePath(path);
  if (!wide) return unreachable(errno);
  const bool folder_only = isSeparator(path.back());
  FileHandle at_name = openPath(*wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Open);
  // The console (CON, CONOUT$) opens only for reading or for writing.
  if (!at_name.valid() && errno == EINVAL) {
    at_name = openPath(*wide, GENERIC_WRITE, OPEN_EXISTING, AtLink::Follow);
    if (!at_name.valid()) return unreachable(errno);
  }
  if (!at_name.valid()) {
    // A new name: the file is made there, as a shell's redirection makes it.
    if (errno == ENOTDIR) return unreachable(errorOfPathNotFound(path));
    if (errno != ENOENT) return unreachable(errno);
    if (folder_only) return unreachable(EISDIR);
    if (!holdFolderOf(path)) return unreachable(errno);
    target.kind_ = OutputKind::NewFile;
    target.final_path_ = path;
    return std::move(target);
  }
  const DWORD type = GetFileType(handleOf(at_name));
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return stream(path, type);
  std::string real = path;
  FileHandle file;
  if (isLink(handleOf(at_name))) {
    file = openPath(*wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, AtLink::Follow);
    // A link that leads nowhere, or in a loop.
    if (!file.valid()) return unreachable(errno);
    const std::optional<std::string> final_path = finalPathOf(handleOf(file));
    if (!final_path) return unreachable(errno);
    real = *final_path;
  }
  const HANDLE handle = file.valid() ? handleOf(file) : handleOf(at_name);
  BY_HANDLE_FILE_INFORMATION about;
  if (namesADevice(path) || !GetFileInformationByHandle(handle, &about)) {
    target.kind_ = OutputKind::BlockDevice;
    return std::move(target);
  }
  const bool folder = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder_only && !folder) return unreachable(ENOTDIR);
  target.identity_ = identityOfHandle(handle);
  if (folder) {
    target.kind_ = OutputKind::Folder;
    return std::move(target);
  }
  if (!holdFolderOf(real)) return unreachable(errno);
  target.kind_ = OutputKind::RegularFile;
  target.final_path_ = real;
  return std::move(target);
}

OutputTarget lookUpOutputTarget(const std::string& path) {
  OutputTargetLookUp look_up;
  return look_up.look(path);
}

GuardedFile::GuardedFile(const std::string& folder, std::string_view name,
                         std::string_view temporary_name) {
  // The rewrite's lock file stands beside the file as its temporary file does, and is as much
  // the rewrite's own.
  const std::string temporaries[] = {std::string(temporary_name), lockNameFor(temporary_name)};
  const auto add = [&](const FileHandle& folder_handle, const std::string& file_name) {
    const std::optional<FileIdentity> folder_identity = identityOfHandle(handleOf(folder_handle));
    if (!folder_identity) return;
    file_places_.push_back({*folder_identity, file_name});
    for (const std::string& temporary : temporaries) {
      temporary_places_.push_back({*folder_identity, temporary});
      if (const std::optional<FileIdentity> there = identityAt(folder_handle, temporary)) {
        temporary_identities_.push_back(*there);
      }
    }
  };
  // The name in the folder, as a rewrite first meets it.
  if (const FileHandle named = openFolder(folder); named.valid()) add(named, std::string(name));
  // A rewrite replaces the file where a link at the name leads, with its temporary file there.
  const OutputTarget real = lookUpOutputTarget(pathInFolder(folder, std::string(name)));
  if (real.folder_.valid() &&
      (real.kind() == OutputKind::NewFile || real.kind() == OutputKind::RegularFile)) {
    add(real.folder_, real.name_);
  }
  if (real.kind() == OutputKind::RegularFile && real.identity()) {
    file_identities_.push_back(*real.identity());
  }
}

}  // namespace nopeustesti
