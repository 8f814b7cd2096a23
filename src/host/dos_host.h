// SPDX-License-Identifier: MIT
// The DOS platform on DOS itself: a real-mode program over int 21h.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/dos_rules.h"
#include "host/host.h"

namespace host {

class DosHost final : public Host {
 public:
  // Takes over int 23h (Ctrl-C and Ctrl-Break end the run with status 255)
  // and int 24h (a critical error fails the call at once, with no question
  // to the user). DOS puts both vectors back from the PSP at the exit.
  // Resize hands out the memory between the program's data and its stack.
  DosHost();

  int OpenRead(std::string_view name, Handle* handle) override;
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
    char trueName[128] = {};
  };
  static constexpr int kMaxReaders = 4;

  Reader readers_[kMaxReaders];
  Arena arena_;
};

// The command tail from the PSP, copied out before anything (a find, which
// writes the PSP's default transfer area) can overwrite it.
std::string_view CommandTail();

}  // namespace host
