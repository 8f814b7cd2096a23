// SPDX-License-Identifier: MIT
#include "support/fault_host.h"

namespace testing_host {

bool FaultHost::Fails(std::string what) {
  if (++count_ != failAt_) return false;
  failed_ = std::move(what);
  return true;
}

int FaultHost::OpenRead(std::string_view name, host::Handle* handle) {
  if (Fails("Open " + std::string(name))) return error_;
  return MemoryHost::OpenRead(name, handle);
}

int FaultHost::Create(std::string_view name, host::Handle like, host::Handle* handle) {
  if (Fails("Create " + std::string(name))) return error_;
  return MemoryHost::Create(name, like, handle);
}

int FaultHost::Read(host::Handle handle, unsigned char* buffer, std::size_t size,
                    std::size_t* got) {
  if (Fails("Read")) return error_;
  return MemoryHost::Read(handle, buffer, size, got);
}

int FaultHost::Write(host::Handle handle, const unsigned char* data, std::size_t size) {
  if (Fails("Write")) {
    // A short write stores part of what it was given.
    if (error_ == host::kDiskWriteError) MemoryHost::Write(handle, data, size / 2);
    return error_;
  }
  return MemoryHost::Write(handle, data, size);
}

int FaultHost::Commit(host::Handle handle) {
  if (Fails("Commit")) return error_;
  return MemoryHost::Commit(handle);
}

int FaultHost::Close(host::Handle handle) {
  if (Fails("Close")) {
    MemoryHost::Close(handle);  // a failed close still ends the stream
    return error_;
  }
  return MemoryHost::Close(handle);
}

int FaultHost::Rename(std::string_view from, std::string_view to) {
  if (Fails("Rename " + std::string(from))) return error_;
  return MemoryHost::Rename(from, to);
}

int FaultHost::Delete(std::string_view name) {
  if (Fails("Delete " + std::string(name))) return error_;
  return MemoryHost::Delete(name);
}

}  // namespace testing_host

namespace testing_host {

int FaultHost::CommitFolder(std::string_view name) {
  if (Fails("CommitFolder " + std::string(name))) return error_;
  return MemoryHost::CommitFolder(name);
}

}  // namespace testing_host
