// SPDX-License-Identifier: MIT
// The DOS platform on DOS: the upgrade's file operations made of DOS calls.
// Plain code over DosCalls, so that it is tested on any machine over a DOS
// in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/dos/dos_calls.h"
#include "host/dos/dos_rules.h"
#include "host/host.h"

namespace host {

class DosHost final : public Host {
 public:
  // Resize hands out `arena`.
  DosHost(DosCalls& dos, Arena arena) : dos_(dos), arena_(arena) {}

  int OpenRead(std::string_view name, FileRole role, Handle* handle) override;
  int Create(std::string_view name, Handle like, Handle* handle) override;
  int Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override;
  int Write(Handle handle, const unsigned char* data, std::size_t size) override;
  int Commit(Handle handle) override;
  int Close(Handle handle) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Delete(std::string_view name) override;
  int CommitFolder(std::string_view name) override;
  void* Resize(void* block, std::size_t size) override;
  int WriteStdout(std::string_view text) override;
  void ShowName(char* name, std::size_t size) override;
  [[noreturn]] void Exit(int status) override;

 private:
  // A file open for reading, with its true name (function 60h).
  struct Reader {
    Handle handle = -1;  // -1 when the slot is free
    TrueNameBuffer trueName = {};
  };
  // The file created for writing: its true name, the bytes DOS took for it,
  // and the attributes it takes from the file it was created like.
  struct Writer {
    Handle handle = -1;  // -1 when the slot is free
    TrueNameBuffer trueName = {};
    std::uint32_t written = 0;
    unsigned attributes = 0;
    bool committed = false;
  };
  static constexpr int kMaxReaders = 4;

  int WriteAll(Handle handle, const unsigned char* data, std::size_t size, Writer* writer);
  Writer* FindWriter(Handle handle);
  // The attributes a new file takes from the file open for reading as `like`.
  int AttributesOf(Handle like, unsigned* attributes);
  int CloseWriter(Writer& writer);
  int CheckHoldsAll(const Writer& writer);

  DosCalls& dos_;
  Arena arena_;
  Reader readers_[kMaxReaders];
  // The run writes one file at a time: the scratch file.
  Writer writer_;
};

}  // namespace host
