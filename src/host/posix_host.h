// SPDX-License-Identifier: MIT
// The DOS platform on Linux.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

class PosixHost final : public Host {
 public:
  // Standard output is written through at once, so a keyboard break has
  // nothing buffered to lose; SIGINT ends the process with status 255.
  PosixHost();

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
  static constexpr int kMaxReading = 8;
  int reading_[kMaxReading];  // descriptors open for reading, -1 when free
};

// The arguments joined with one blank, as DOS hands a program its command
// tail; "/" becomes "\" so that a Linux path reads as a DOS name.
std::string CommandTail(int argc, char** argv);

// The host path for a DOS name: cut at 79 characters, "\" turned into "/",
// and each component matched case-insensitively where the exact one is
// missing (exact match first, else the first match in byte order).
std::string HostPath(std::string_view name);

}  // namespace host
