// SPDX-License-Identifier: MIT
// The DOS platform on Linux. A run works in one folder, opened once: every
// open, create, rename, delete and sync is made relative to it, and no
// later step looks the path up again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

class PosixHost final : public Host {
 public:
  // Standard output is written through at once, so a keyboard break has
  // nothing buffered to lose; SIGINT ends the process with status 255.
  PosixHost();
  ~PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  // Also decides the run's rights: root's run in a folder that others can
  // write works with the rights of the option file's owner, or is refused
  // when that is root.
  int OpenFolder(std::string_view name) override;
  int OpenRead(std::string_view name, FileRole role, Handle* handle) override;
  // A file at the name is examined and removed, and the file is made new.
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
  void WriteDiagnostic(std::string_view name, std::string_view cause) override;
  std::string_view LastReason() const override;
  void ShowName(char* name, std::size_t size) override;
  // Lets go of every file and the folder of the run, then ends it.
  [[noreturn]] void Exit(int status) override;
  // In more_runs.cpp.
  int CheckCreate(std::string_view name, Handle like) override;
  int CheckChange(std::string_view name) override;
  bool Taken(std::string_view name) override;
  int CreateOutput(std::string_view path, Handle* handle) override;
  int WriteStderr(std::string_view text) override;
  int RunApart(int (*body)(const void*), const void* context) override;

 public:
  // A file as the system tells one from another.
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Identity&) const = default;
  };

 private:
  // A name in the folder and the file the run knows under it: the option
  // file from its first open, the scratch file from its creation. `atName`
  // is what the name itself is (a link, where the option file is reached
  // through one).
  // The file is held open until the run's folder is closed, so that no
  // other file can take its identity when it is removed from the name.
  struct Known {
    std::string leaf;  // empty when free
    Identity file;
    Identity atName;
    int held = -1;
  };

  static Identity IdentityOf(const struct stat& st);
  // Opens the folder of `name` and forgets the last run's.
  int OpenFolderOnly(std::string_view name);
  void CloseFolder();
  // The name in the run's folder for `name`, which must be in it; a folder
  // is opened first when no run has one.
  int LeafOf(std::string_view name, std::string* leaf);
  // The entry on the disk that the name `leaf` means (the option file's
  // name means the file found at the start); empty when there is none.
  std::string OnDisk(const std::string& leaf);
  // The entry a companion file's name means: of several that match it
  // ignoring case, the one spelled like the option file; empty, with the
  // reason, when none of several is.
  std::string CompanionOnDisk(const std::string& leaf);
  Known* Find(const std::string& leaf);
  // The file `fd` under the name `leaf`; too many open files when the table
  // is full or no descriptor is left.
  int Remember(const std::string& leaf, int fd, Identity atName);
  // Access denied unless the name `leaf` still holds what the run knows.
  int CheckName(const std::string& leaf);
  // Access denied unless the file `fd`, just opened as `leaf` in the role
  // `role`, is a plain file and, as the option file, the one the run knows
  // under that name.
  int CheckOpened(int fd, const std::string& leaf, FileRole role);
  // Closes every file the run has open (more_runs.cpp).
  void CloseFiles();

  std::string startRefusal_;  // why the process must not run, from its start
  std::string reason_;        // the last refusal's reason
  int folder_ = -1;
  std::string folderName_;   // as typed, with "/"
  std::string typedLeaf_;    // the option file's name as typed
  std::string foundLeaf_;    // and as found on the disk
  bool optionSeen_ = false;  // opened once already
  uid_t optionOwner_ = 0;    // then the owner of the file opened
  // Its permissions and group, kept past the end of the run for the file
  // written elsewhere (-o), which grants no one more.
  mode_t optionMode_ = 0600;
  gid_t optionGroup_ = gid_t(-1);
  bool rightsTaken_ = false;  // the owner's, from the entry `rightsFrom_`
  Identity rightsFrom_;
  static constexpr int kMaxKnown = 4;
  Known known_[kMaxKnown];
  static constexpr int kMaxReading = 8;
  int reading_[kMaxReading];  // descriptors open for reading, -1 when free
  struct Counted {
    FileRole role;
    std::uint64_t read;  // bytes read so far
    bool tooLarge;       // claims more than a DOS file holds
  };
  Counted counted_[kMaxReading];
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

}  // namespace host
