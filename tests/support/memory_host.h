// SPDX-License-Identifier: MIT
// A DOS file system in memory, for running the whole upgrade in-process.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace testing_host {

class MemoryHost : public host::Host {
 public:
  // Exact DOS names and their bytes; a write reaches its file at once.
  std::map<std::string, std::string> files;
  std::string out;  // standard output
  // The bytes of each deleted file, in order of deletion.
  std::vector<std::pair<std::string, std::string>> deleted;
  // Every open for reading, in order: the name and what the core opened it as.
  std::vector<std::pair<std::string, host::FileRole>> opens;
  // Names whose open is refused with access denied, and the host's reason.
  std::map<std::string, std::string> refused;
  std::string err;  // the diagnostics, "NAME: cause" and LF each

  int OpenRead(std::string_view name, host::FileRole role, host::Handle* handle) override;
  int Create(std::string_view name, host::Handle like, host::Handle* handle) override;
  int Read(host::Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override;
  int Write(host::Handle handle, const unsigned char* data, std::size_t size) override;
  int Commit(host::Handle handle) override;
  int Close(host::Handle handle) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Delete(std::string_view name) override;
  int CommitFolder(std::string_view name) override;
  void* Resize(void* block, std::size_t size) override;
  int WriteStdout(std::string_view text) override;
  void WriteDiagnostic(std::string_view name, std::string_view cause) override;
  std::string_view LastReason() const override { return reason_; }
  void ShowName(char* name, std::size_t size) override;
  [[noreturn]] void Exit(int status) override;

  // Handles still open (a run that stops leaves its files open).
  int OpenHandles() const;

 private:
  struct Stream {
    std::string name;
    bool writing = false;
    bool open = false;
    std::string data;  // reading: the bytes at the open
    std::size_t pos = 0;
  };
  std::vector<Stream> streams_;
  std::string reason_;
};

}  // namespace testing_host
