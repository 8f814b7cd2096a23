// SPDX-License-Identifier: MIT
#include "support/fault_host.h"

namespace testing_host {

// The overrides ask this before they reach the base, so count_ numbers the operations in call
// order. With failAt_ 3 the first two calls give false, the third records `what` and gives true,
// and later ones pass again. failAt_ 0 never matches, as the count goes up before the comparison.
bool FaultHost::Fails(std::string what) {
  if (++count_ != failAt_) return false;
  failed_ = std::move(what);
  return true;
}

// Cut as the names in open_ are, or a long name would never match. Only the first such touch is
// kept, and it is noted even when the operation itself is then made to fail.
void FaultHost::CheckClosed(const std::string& what, std::string_view name) {
  std::string_view cut = name.substr(0, host::kMaxName);
  for (const auto& [handle, opened] : open_)
    if (opened == cut && touchedOpen_.empty()) touchedOpen_ = what + " " + opened;
}

int FaultHost::OpenFolder(std::string_view name, const host::MadeNames& made) {
  if (Fails("OpenFolder " + std::string(name))) return error_;
  return MemoryHost::OpenFolder(name, made);
}

int FaultHost::OpenRead(std::string_view name, host::FileRole role, host::Handle* handle) {
  if (Fails("Open " + std::string(name))) return error_;
  int error = MemoryHost::OpenRead(name, role, handle);
  // Noted only on success, so a failed open leaves no name behind for CheckClosed to find.
  if (error == 0) open_[*handle] = std::string(name.substr(0, host::kMaxName));
  return error;
}

int FaultHost::Create(std::string_view name, host::Handle like, host::Handle* handle) {
  if (Fails("Create " + std::string(name))) return error_;
  int error = MemoryHost::Create(name, like, handle);
  if (error == 0) open_[*handle] = std::string(name.substr(0, host::kMaxName));
  return error;
}

int FaultHost::Read(host::Handle handle, unsigned char* buffer, std::size_t size,
                    std::size_t* got) {
  if (Fails("Read " + open_[handle])) return error_;
  return MemoryHost::Read(handle, buffer, size, got);
}

int FaultHost::Write(host::Handle handle, const unsigned char* data, std::size_t size) {
  // Half is rounded down: of 5 bytes 2 are stored, of 1 none. With another error nothing is
  // stored.
  if (Fails("Write " + open_[handle])) {
    // A short write stores part of what it was given.
    if (error_ == host::kDiskWriteError) MemoryHost::Write(handle, data, size / 2);
    return error_;
  }
  return MemoryHost::Write(handle, data, size);
}

int FaultHost::Commit(host::Handle handle) {
  if (Fails("Commit " + open_[handle])) return error_;
  return MemoryHost::Commit(handle);
}

int FaultHost::Close(host::Handle handle) {
  // Copied first, since the erase destroys the entry and Fails still needs the name.
  std::string name = open_[handle];
  open_.erase(handle);  // a failed close still ends the stream
  if (Fails("Close " + name)) {
    // The base closes its stream all the same, so OpenHandles does not count it.
    MemoryHost::Close(handle);
    return error_;
  }
  return MemoryHost::Close(handle);
}

int FaultHost::Rename(std::string_view from, std::string_view to) {
  CheckClosed("Rename", from);
  if (Fails("Rename " + std::string(from))) return error_;
  return MemoryHost::Rename(from, to);
}

int FaultHost::Delete(std::string_view name) {
  CheckClosed("Delete", name);
  if (Fails("Delete " + std::string(name))) return error_;
  return MemoryHost::Delete(name);
}

int FaultHost::CommitFolder(std::string_view name) {
  if (Fails("CommitFolder " + std::string(name))) return error_;
  return MemoryHost::CommitFolder(name);
}

}  // namespace testing_host
