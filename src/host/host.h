// SPDX-License-Identifier: MIT
// The DOS platform as the upgrade sees it: file operations on DOS names that
// answer with DOS error numbers, standard output, and the end of the process.
// Everything that touches the operating system lives behind this seam.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

using Handle = int;

// DOS error numbers the conversion can meet.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kDataError = 154;
inline constexpr int kGeneralFailure = 162;

// File names are at most this long; a longer name is cut when it is given
// to a file or used as the new name of a rename.
inline constexpr std::size_t kMaxName = 79;

// Every operation returns 0 on success or a DOS error number.
class Host {
 public:
  virtual ~Host() = default;

  virtual int OpenRead(std::string_view name, Handle* handle) = 0;
  // Creates the file or empties an existing one. Never follows a symbolic
  // link at the name, and never empties a file this process has open for
  // reading (both fail with access denied).
  virtual int Create(std::string_view name, Handle* handle) = 0;
  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual int Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all `size` bytes; storing fewer is a disk write error.
  virtual int Write(Handle handle, const unsigned char* data, std::size_t size) = 0;
  virtual int Close(Handle handle) = 0;
  // Never replaces an existing file: an existing `to` is access denied.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  virtual int Delete(std::string_view name) = 0;

  virtual int WriteStdout(std::string_view text) = 0;
  // A DOS name as a message shows it to the user of this host.
  virtual std::string ShowName(std::string_view name) = 0;
  [[noreturn]] virtual void Exit(int status) = 0;
};

// The host the run uses; set once before the run starts.
Host& Current();
void SetCurrent(Host* host);

}  // namespace host
