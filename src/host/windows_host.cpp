// SPDX-License-Identifier: MIT
#include "host/windows_host.h"

#include <windows.h>

#include <cstdlib>

#include "host/heap.h"

namespace host {

namespace {

// Windows error codes in the DOS numbering.
//
//   ERROR_FILE_NOT_FOUND                     2   file not found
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
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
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

// A DOS name goes to the file system as it is, cut at 79 characters.
std::string Path(std::string_view name) {
  return std::string(name.substr(0, kMaxName));
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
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

BOOL WINAPI OnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // Standard output is never buffered here, so there is nothing to write
  // out: end at once, as DOS does on Ctrl-C.
  ExitProcess(255);
}

}  // namespace

std::string CommandTail() {
  const char* p = GetCommandLineA();
  if (p == nullptr) return {};
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  return p;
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

int WindowsHost::Keep(void* file, bool reading, Handle* handle) {
  for (int i = 0; i < kMaxOpen; ++i) {
    if (open_[i].file == nullptr) {
      open_[i] = {file, reading};
      *handle = i;
      return 0;
    }
  }
  CloseHandle(file);
  return kTooManyOpenFiles;
}

int WindowsHost::OpenFolder(std::string_view name) {
  return name.size() >= MAX_PATH ? kPathNotFound : 0;
}

int WindowsHost::OpenRead(std::string_view name, Handle* handle) {
  std::string path = Path(name);
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened: access
  // denied, as on DOS.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    return kAccessDenied;
  }
  return Keep(file, true, handle);
}

// A new file takes the access rights of its folder, as every file created
// on Windows does; `like` has nothing to give it.
int WindowsHost::Create(std::string_view name, Handle /*like*/, Handle* handle) {
  std::string path = Path(name);
  // Opened without emptying it first, so that a file this process is
  // reading (under this name, another case of it, or a hard link) is
  // recognised by its volume and file index and refused untouched.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link itself, which is then
  // refused: the scratch file is never written through a link.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  // A device or a pipe at the name is no file to write the new one into.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kAccessDenied;
  }
  BY_HANDLE_FILE_INFORMATION target;
  if (!GetFileInformationByHandle(file, &target)) return Fail(file);
  // A link, or a file with other names (a companion file, a kept
  // NAME.OLD) that would be emptied under all of them.
  if ((target.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || target.nNumberOfLinks > 1) {
    CloseHandle(file);
    return kAccessDenied;
  }
  for (const Slot& slot : open_) {
    BY_HANDLE_FILE_INFORMATION other;
    if (slot.file != nullptr && slot.reading && GetFileInformationByHandle(slot.file, &other) &&
        SameFile(target, other)) {
      CloseHandle(file);
      return kAccessDenied;
    }
  }
  // Then emptied, as CREATE_ALWAYS would have done.
  if (!SetEndOfFile(file)) return Fail(file);
  return Keep(file, false, handle);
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
  return 0;
}

int WindowsHost::Close(Handle handle) {
  Slot* slot = Find(handle);
  if (slot == nullptr) return kGeneralFailure;
  HANDLE file = slot->file;
  *slot = {};
  if (!CloseHandle(file)) return LastError();
  return 0;
}

int WindowsHost::Rename(std::string_view from, std::string_view to) {
  // No MOVEFILE_REPLACE_EXISTING: an existing `to` fails with
  // ERROR_ALREADY_EXISTS, access denied. MOVEFILE_WRITE_THROUGH: the call
  // returns once the rename is on the disk.
  if (!MoveFileExA(Path(from).c_str(), Path(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return LastError();
  return 0;
}

int WindowsHost::Delete(std::string_view name) {
  if (!DeleteFileA(Path(name).c_str())) return LastError();
  return 0;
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

// A name is shown as it was typed.
void WindowsHost::ShowName(char* /*name*/, std::size_t /*size*/) {}

void WindowsHost::Exit(int status) {
  std::exit(status);
}

}  // namespace host
