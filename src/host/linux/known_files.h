// SPDX-License-Identifier: MIT
// The files a run knows and has open: each known file by its identity
// under the name the run knows it by, so that a file put at the name by
// another process is told apart, and the tables of the descriptors open for
// reading and for writing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/host.h"

namespace host::on_linux {

// A file as the system tells one from another.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& st);

// A name in the folder and the file the run knows under it: the option
// file from its first open, the scratch file from its creation. `atName` is
// what the name itself is (a link, where the option file is reached through
// one). The file is held open until the run's folder is closed, so that no
// other file can take its identity when it is removed from the name.
struct Known {
  std::string leaf;  // empty when free
  Identity file;
  Identity atName;
  int held = -1;
};

class KnownFiles {
 public:
  KnownFiles() = default;
  ~KnownFiles() { Forget(); }
  KnownFiles(const KnownFiles&) = delete;
  KnownFiles& operator=(const KnownFiles&) = delete;

  Known* Find(const std::string& leaf);
  // The file `fd`, of the identity `file`, under the name `leaf`, where
  // the entry `atName` was; too many open files when the table is full or
  // no descriptor is left.
  int Remember(const std::string& leaf, int fd, Identity file, Identity atName);
  // Access denied unless the name `leaf` in the open folder `folder` still
  // holds what the run knows there; `entry`, when given, is the status the
  // name was just looked at by.
  int CheckName(int folder, const std::string& leaf, const struct stat* entry = nullptr);
  // Lets go of every file, as the run's folder is closed.
  void Forget();

 private:
  static constexpr int kMaxKnown = 4;
  Known known_[kMaxKnown];
};

// The descriptors the run has open: those for reading, each with the role
// the core opened it in and what has been read of it, and those for
// writing, each with the permissions the file takes once it is complete.
class OpenFiles {
 public:
  struct Counted {
    FileRole role;
    std::uint64_t read;  // bytes read so far
    bool tooLarge;       // claims more than a DOS file holds
  };
  struct Written {
    int fd;       // -1 when free
    mode_t mode;  // the permissions the file gets when it is complete
  };
  static constexpr int kMaxReading = 8;

  OpenFiles();
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // Whether a file may be opened for reading: a slot is free.
  bool CanRead() const;
  void Reading(int fd, Counted counted);
  // What has been read of the file `fd`; null for a file not open for
  // reading here (the output file of -o).
  Counted* CountedOf(int fd);
  // The descriptors open for reading, -1 where a slot is free; kMaxReading
  // of them.
  const int* ReadingNow() const { return reading_; }

  // A free slot for a file to write, or null.
  Written* FreeWriting();
  const Written* WrittenOf(int fd) const;

  // The file `fd` is about to be closed: its slot is free again.
  void Forget(int fd);
  // Closes every file open for reading or writing.
  void CloseAll();

 private:
  static constexpr int kMaxWriting = 4;
  int reading_[kMaxReading];  // descriptors open for reading, -1 when free
  Counted counted_[kMaxReading];
  Written writing_[kMaxWriting];
};

}  // namespace host::on_linux
