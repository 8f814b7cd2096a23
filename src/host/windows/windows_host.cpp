// SPDX-License-Identifier: MIT
// The upgrade's file operations on Windows, as a native console program.
#include "host/windows/windows_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "host/file_attributes.h"
#include "host/heap.h"
#include "host/spelling.h"
#include "host/windows/command_line.h"

namespace host {

namespace {

// Windows error codes in the DOS numbering.
//
//   ERROR_FILE_NOT_FOUND ERROR_INVALID_NAME  2   file not found
//   ERROR_PATH_NOT_FOUND                     3   path not found
//   ERROR_TOO_MANY_OPEN_FILES                4   too many open files
//   ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION
//   ERROR_ALREADY_EXISTS ERROR_FILE_EXISTS   5   access denied
//   ERROR_DISK_FULL ERROR_HANDLE_DISK_FULL,
//   a short write                          101   disk write error
//   ERROR_WRITE_PROTECT                    150   write-protected disk
//   ERROR_NOT_READY                        152   drive not ready
//   ERROR_CRC                              154   data error
//   ERROR_GEN_FAILURE, anything else       162   general failure
int DosError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND: return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kDiskWriteError;
    case ERROR_WRITE_PROTECT: return kWriteProtected;
    case ERROR_NOT_READY: return kDriveNotReady;
    case ERROR_CRC: return kDataError;
    default: return kGeneralFailure;
  }
}

int LastError() {
  return DosError(GetLastError());
}

// The error of the call that just failed on `file`, which is closed.
int Fail(HANDLE file) {
  int error = LastError();
  CloseHandle(file);
  return error;
}

// A DOS name goes to the file system as it is, cut at the longest name the
// core keeps (kMaxName: MAX_PATH and 12 more, 272 characters), which
// Windows refuses.
std::string Path(std::string_view name) {
  return std::string(name.substr(0, kMaxName));
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the file `target` at the new file's name may not be emptied for
// it: a link; a file with other names (a companion file, a kept NAME.OLD)
// that would be emptied under all of them; a read-only file, which Windows
// itself refuses to open for writing but wine run as root opens; or a
// folder.
// What the entry `attributes`, `links` names, is when the scratch file may
// not be made over it.
const char* WhatIsThere(DWORD attributes, DWORD links) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  if (attributes & FILE_ATTRIBUTE_READONLY) return "a read-only file";
  if (links > 1) return "a file with another name too";
  return "";
}

bool Unwritable(const BY_HANDLE_FILE_INFORMATION& target) {
  return (target.dwFileAttributes &
          (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ||
         target.nNumberOfLinks > 1;
}

int WriteAll(HANDLE file, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return LastError();
    if (written == 0) return kDiskWriteError;
    data += written;
    size -= written;
  }
  return 0;
}

// The attribute calls of host/file_attributes.h, on Win32, whose attribute
// bits are DOS's.
struct Attributes {
  int Delete(const char* name) { return DeleteFileA(name) ? 0 : LastError(); }
  int GetAttributes(const char* name, unsigned* attributes) {
    DWORD found = GetFileAttributesA(name);
    if (found == INVALID_FILE_ATTRIBUTES) return LastError();
    *attributes = found;
    return 0;
  }
  int SetAttributes(const char* name, unsigned attributes) {
    return SetFileAttributesA(name, attributes) ? 0 : LastError();
  }
};

BOOL WINAPI OnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // Standard output is never buffered here, so there is nothing to write
  // out: end at once, as DOS does on Ctrl-C.
  ExitProcess(255);
}

// Whether `name` holds a character that no Windows name holds (a wildcard
// that matched nothing, say); the separators of folders and drives are no
// such character.
bool Refused(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("<>\"|?*").find(c) != std::string_view::npos;
  });
}

std::vector<std::string> FolderMatches(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string_view name = found.cFileName;
    if (name != "." && name != "..") names.emplace_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

std::vector<std::string> Arguments() {
  const char* line = GetCommandLineA();
  return ExpandWildcards(SplitCommandLine(line != nullptr ? line : ""), FolderMatches);
}

bool WindowsHost::OptionsEndAtFirstName() const {
  return std::getenv("POSIXLY_CORRECT") != nullptr;
}

std::string WindowsHost::Spelled(std::string_view name) const {
  // Every name of the run is in the option file's folder.
  std::size_t start = run_.folderSize < name.size() ? run_.folderSize : name.size();
  return std::string(name.substr(0, start)) +
         SpelledLike(name.substr(start), run_.typedLeaf, run_.foundLeaf);
}

WindowsHost::WindowsHost() {
  // A drive that is not ready or a write-protected disk fails the call at
  // once instead of asking the user what to do.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(OnBreak, TRUE);
  stdout_ = GetStdHandle(STD_OUTPUT_HANDLE);
}

WindowsHost::Slot* WindowsHost::Find(Handle handle) {
  if (handle < 0 || handle >= kMaxOpen || open_[handle].file == nullptr) return nullptr;
  return &open_[handle];
}

bool WindowsHost::BeingRead(const BY_HANDLE_FILE_INFORMATION& target) const {
  for (const Slot& slot : open_) {
    BY_HANDLE_FILE_INFORMATION other;
    if (slot.file != nullptr && slot.reading && GetFileInformationByHandle(slot.file, &other) &&
        SameFile(target, other))
      return true;
  }
  return false;
}

int WindowsHost::Keep(Slot slot, Handle* handle) {
  for (int i = 0; i < kMaxOpen; ++i) {
    if (open_[i].file == nullptr) {
      open_[i] = std::move(slot);
      *handle = i;
      return 0;
    }
  }
  CloseHandle(slot.file);
  return kTooManyOpenFiles;
}

int WindowsHost::OpenFolder(std::string_view name, const MadeNames& made) {
  // Every name the run makes in the folder must fit as well as the option
  // file's: the scratch file's and NAME.OLD. Refused here, a name too long
  // for Windows changes nothing.
  std::size_t longest = std::max({name.size(), made.kept.size(), made.scratch.size()});
  if (longest >= MAX_PATH) return kPathNotFound;
  // No file has such a name; Windows itself would call it a general failure.
  if (Refused(name)) return kFileNotFound;
  std::string_view leaf = name.substr(made.folder.size());
  run_ = {};
  run_.folderSize = made.folder.size();
  // The spelling on the disk, which the new file and NAME.OLD keep.
  run_.typedLeaf = std::string(leaf);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Path(name).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    run_.foundLeaf = found.cFileName;
    FindClose(search);
  }
  return 0;
}

int WindowsHost::OpenRead(std::string_view name, FileRole role, Handle* handle) {
  reason_.clear();
  std::string path = Path(name);
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened: access
  // denied, as on DOS.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool folder = false;
  int error = 0;
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError();
    DWORD attributes = GetFileAttributesA(path.c_str());
    folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    folder = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
      CloseHandle(file);
      error = kAccessDenied;
    }
  }
  if (folder && role == FileRole::kOptionFile) reason_ = "a folder, not an option file";
  if (error != 0) return error;
  Slot slot;
  slot.file = file;
  slot.reading = true;
  return Keep(std::move(slot), handle);
}

// A new file takes the access rights of its folder, as every file created
// on Windows does. From `like` it takes the read-only, hidden and system
// attributes, but only once it is complete (see Close).
int WindowsHost::Create(std::string_view name, Handle like, Handle* handle) {
  std::string path = Path(Spelled(name));
  // A pipe or a device read as the option file has none.
  DWORD attributes = 0;
  Slot* option = Find(like);
  BY_HANDLE_FILE_INFORMATION info;
  if (option != nullptr && GetFileType(option->file) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(option->file, &info)) {
    attributes = info.dwFileAttributes & kKeptAttributes;
  }
  // Opened without emptying it first, so that a file this process is
  // reading (under this name, another case of it, or a hard link) is
  // recognised by its volume and file index and refused untouched.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link itself, which is then
  // refused: the scratch file is never written through a link.
  reason_.clear();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    int error = LastError();
    DWORD there = GetFileAttributesA(path.c_str());
    if (error == kAccessDenied && there != INVALID_FILE_ATTRIBUTES) reason_ = WhatIsThere(there, 1);
    return error;
  }
  // A device or a pipe at the name is no file to write the new one into.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    reason_ = "not a plain file";
    return kAccessDenied;
  }
  BY_HANDLE_FILE_INFORMATION target;
  if (!GetFileInformationByHandle(file, &target)) return Fail(file);
  if (Unwritable(target) || BeingRead(target)) {
    CloseHandle(file);
    reason_ = Unwritable(target) ? WhatIsThere(target.dwFileAttributes, target.nNumberOfLinks)
                                 : "a file the run reads";
    return kAccessDenied;
  }
  // Then emptied, as CREATE_ALWAYS would have done.
  if (!SetEndOfFile(file)) return Fail(file);
  Slot slot;
  slot.file = file;
  slot.path = std::move(path);
  slot.attributes = attributes;
  return Keep(std::move(slot), handle);
}

int WindowsHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  Slot* slot = Find(handle);
  if (slot == nullptr) return kGeneralFailure;
  DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD n = 0;
  if (!ReadFile(slot->file, buffer, chunk, &n, nullptr)) {
    DWORD error = GetLastError();
    // The end of a pipe is the end of the file.
    if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) return DosError(error);
    n = 0;
  }
  *got = n;
  return 0;
}

int WindowsHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  Slot* slot = Find(handle);
  if (slot == nullptr) return kGeneralFailure;
  return WriteAll(slot->file, data, size);
}

int WindowsHost::Commit(Handle handle) {
  Slot* slot = Find(handle);
  if (slot == nullptr) return kGeneralFailure;
  if (!FlushFileBuffers(slot->file)) return LastError();
  slot->committed = true;
  return 0;
}

// A committed file takes its attributes after the close
// (GiveAttributesAfterClose).
int WindowsHost::Close(Handle handle) {
  Slot* found = Find(handle);
  if (found == nullptr) return kGeneralFailure;
  Slot slot = std::move(*found);
  *found = {};
  if (!CloseHandle(slot.file)) return LastError();
  Attributes calls;
  return GiveAttributesAfterClose(calls, slot.path.c_str(), slot.attributes, slot.committed);
}

int WindowsHost::Rename(std::string_view from, std::string_view to) {
  // No MOVEFILE_REPLACE_EXISTING: an existing `to` fails with
  // ERROR_ALREADY_EXISTS, access denied. MOVEFILE_WRITE_THROUGH: the call
  // returns once the rename is on the disk.
  if (!MoveFileExA(Path(from).c_str(), Path(Spelled(to)).c_str(), MOVEFILE_WRITE_THROUGH))
    return LastError();
  return 0;
}

// The run's own intermediate file: a read-only one is made writable and
// deleted (DeleteOwnFile).
int WindowsHost::Delete(std::string_view name) {
  std::string path = Path(name);
  if (DeleteFileA(path.c_str())) return 0;
  // Only a refusal for the file's attributes is worth clearing them: a file
  // that another program holds open (a sharing violation, access denied as
  // well in DOS's numbers) keeps them.
  if (GetLastError() != ERROR_ACCESS_DENIED) return LastError();
  Attributes calls;
  return DeleteOwnFile(calls, path.c_str(), kReadOnly, kDirectory);
}

// Each rename is written through to the disk by MoveFileEx itself, and a
// folder cannot be flushed on its own.
int WindowsHost::CommitFolder(std::string_view /*name*/) {
  return 0;
}

void* WindowsHost::Resize(void* block, std::size_t size) {
  return ResizeOnHeap(block, size);
}

int WindowsHost::WriteStdout(std::string_view text) {
  return WriteAll(stdout_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void WindowsHost::WriteDiagnostic(std::string_view name, std::string_view cause) {
  std::string line = "qm_upgrd: ";
  line.append(name).append(": ").append(cause).append("\r\n");
  WriteStderr(line);
}

// A name is shown as it was typed.
void WindowsHost::ShowName(char* /*name*/, std::size_t /*size*/) {}

void WindowsHost::Exit(int status) {
  for (Slot& slot : open_) {
    if (slot.file != nullptr) CloseHandle(slot.file);
    slot = {};
  }
  run_ = {};
  EndThisRun(status);
}

// What Create would refuse at `name`, with nothing opened for writing.
int WindowsHost::CheckCreate(std::string_view name, Handle /*like*/) {
  std::string path = Path(Spelled(name));
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : DosError(error);
  }
  BY_HANDLE_FILE_INFORMATION target;
  bool refused = GetFileType(file) != FILE_TYPE_DISK ||
                 !GetFileInformationByHandle(file, &target) || Unwritable(target) ||
                 BeingRead(target);
  CloseHandle(file);
  return refused ? kAccessDenied : 0;
}

int WindowsHost::CreateOutput(std::string_view path, const OptionRights& /*rights*/,
                              Handle* handle) {
  reason_.clear();
  std::string name(path);
  HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    int error = LastError();
    DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      reason_ = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "a folder" : "already there";
    return error;
  }
  Slot slot;
  slot.file = file;
  slot.path = std::move(name);
  return Keep(std::move(slot), handle);
}

bool WindowsHost::StdoutClosedAtStart() const {
  return stdout_ == nullptr || stdout_ == INVALID_HANDLE_VALUE;
}

int WindowsHost::WriteStderr(std::string_view text) {
  return WriteAll(GetStdHandle(STD_ERROR_HANDLE),
                  reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace host
