// SPDX-License-Identifier: MIT
// The DOS platform on Linux.
#pragma once

#include <sys/stat.h>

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
  // Checks a file just opened for writing, gives it the owner of `model`
  // (the status of the file open as `like`) and its permissions (but
  // writable by its owner), and empties it; `*complete` is the permissions
  // it takes once written.
  int Prepare(int fd, int like, const struct stat& model, mode_t* complete);

  static constexpr int kMaxReading = 8;
  int reading_[kMaxReading];  // descriptors open for reading, -1 when free
  struct Written {
    int fd;       // -1 when free
    mode_t mode;  // the permissions the file gets when it is complete
  };
  static constexpr int kMaxWriting = 4;
  Written writing_[kMaxWriting];
};

// The arguments joined with one blank, as DOS hands a program its command
// tail.
std::string CommandTail(int argc, char** argv);

// The host path for a DOS name: cut at 79 characters, "\" turned into "/",
// and each component matched case-insensitively where the exact one is
// missing (exact match first, else the first match in byte order).
std::string HostPath(std::string_view name);

// The rename that never replaces, for a file system without one: a hard
// link and the removal of the old name, or where links are refused too, a
// plain rename once the new name is known to be free. Takes host paths and
// gives 0 or a DOS error number.
int RenameByLink(const std::string& source, const std::string& target);

}  // namespace host
