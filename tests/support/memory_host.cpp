// SPDX-License-Identifier: MIT
#include "support/memory_host.h"

#include "host/heap.h"

namespace testing_host {

namespace {
// Names are cut before they serve as keys, so two that differ only after kMaxName characters mean
// the same file.
std::string Cut(std::string_view name) {
  return std::string(name.substr(0, host::kMaxName));
}
}  // namespace

int MemoryHost::OpenRead(std::string_view name, host::FileRole role, host::Handle* handle) {
  // Logged before anything can fail, so `opens` also lists refused and missing files.
  opens.emplace_back(Cut(name), role);
  // Otherwise LastReason would still give the cause of an earlier refusal.
  reason_.clear();
  if (auto it = refused.find(Cut(name)); it != refused.end()) {
    reason_ = it->second;
    return host::kAccessDenied;
  }
  auto file = files.find(Cut(name));
  if (file == files.end()) return host::kFileNotFound;
  // The stream gets its own copy of the bytes, so a later write, rename or delete does not change
  // what this handle reads. The handle is the index in streams_.
  streams_.push_back({file->first, false, true, file->second, 0});
  *handle = int(streams_.size() - 1);
  return 0;
}

int MemoryHost::Create(std::string_view name, host::Handle /*like*/, host::Handle* handle) {
  std::string key = Cut(name);
  // Only a stream open for reading stands in the way; otherwise an existing file is emptied.
  for (const Stream& s : streams_)
    if (s.open && !s.writing && s.name == key) return host::kAccessDenied;
  files[key].clear();
  streams_.push_back({key, true, true, {}, 0});
  *handle = int(streams_.size() - 1);
  return 0;
}

int MemoryHost::Read(host::Handle handle, unsigned char* buffer, std::size_t size,
                     std::size_t* got) {
  Stream& s = streams_[std::size_t(handle)];
  // At the end n is 0 and the call still succeeds: 10 bytes read 4 at a time give 4, 4, 2, 0.
  std::size_t n = std::min(size, s.data.size() - s.pos);
  for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(s.data[s.pos + i]);
  s.pos += n;
  *got = n;
  return 0;
}

int MemoryHost::Write(host::Handle handle, const unsigned char* data, std::size_t size) {
  Stream& s = streams_[std::size_t(handle)];
  files[s.name].append(reinterpret_cast<const char*>(data), size);
  return 0;
}

int MemoryHost::Commit(host::Handle /*handle*/) {
  return 0;
}

int MemoryHost::Close(host::Handle handle) {
  // The entry stays in streams_, as erasing it would shift the indexes that other handles stand
  // for.
  streams_[std::size_t(handle)].open = false;
  return 0;
}

int MemoryHost::Rename(std::string_view from, std::string_view to) {
  auto source = files.find(Cut(from));
  if (source == files.end()) return host::kFileNotFound;
  // An existing target is never replaced, and a rename to the same name is refused too.
  if (files.count(Cut(to)) != 0) return host::kAccessDenied;
  // Taken out before the erase, which ends the entry `source` points to.
  std::string bytes = std::move(source->second);
  files.erase(source);
  files[Cut(to)] = std::move(bytes);
  return 0;
}

int MemoryHost::Delete(std::string_view name) {
  auto file = files.find(Cut(name));
  if (file == files.end()) return host::kFileNotFound;
  deleted.emplace_back(file->first, file->second);
  files.erase(file);
  return 0;
}

int MemoryHost::CommitFolder(std::string_view /*name*/) {
  return 0;
}

void* MemoryHost::Resize(void* block, std::size_t size) {
  return host::ResizeOnHeap(block, size);
}

int MemoryHost::WriteStdout(std::string_view text) {
  out.append(text);
  return 0;
}

void MemoryHost::WriteDiagnostic(std::string_view name, std::string_view cause) {
  err.append(name).append(": ").append(cause).append("\n");
}

void MemoryHost::ShowName(char* /*name*/, std::size_t /*size*/) {}

void MemoryHost::Exit(int status) {
  host::EndThisRun(status);
}

int MemoryHost::OpenHandles() const {
  // Streams for reading and for writing both count, so 0 means that every opened file was closed.
  int n = 0;
  for (const Stream& s : streams_) n += s.open ? 1 : 0;
  return n;
}

}  // namespace testing_host
