// SPDX-License-Identifier: MIT
// The DOS platform on Linux. A run works in one folder, opened once: every
// open, create, rename, delete and sync is made relative to it, and no
// later step looks the path up again. Its parts, by concern: the process
// and its rights (linux_host.cpp, process_start, owner_rights), the run's
// folder and names (run_folder, folder_names), the files it knows and has
// open (known_files, companion_rules), and reading and writing
// (read_write.cpp, file_changes.cpp, safe_create, rename, plain_io).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/host.h"
#include "host/linux/companion_rules.h"
#include "host/linux/known_files.h"
#include "host/linux/run_folder.h"

namespace host {

class LinuxHost final : public Host {
 public:
  // Standard output is written through at once, so a keyboard break has
  // nothing buffered to lose; SIGINT ends the process with status 255.
  LinuxHost();
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  // The folder of the option file, whose name alone it needs. Also decides
  // the run's rights: root's run in a folder that others can write works
  // with the rights of the option file's owner, or is refused when that is
  // root.
  int OpenFolder(std::string_view name, const MadeNames& /*made*/) override {
    return OpenFolder(name);
  }
  int OpenFolder(std::string_view name);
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
  // Lets go of every file and the folder of the run, then ends it with the
  // option file's permissions.
  [[noreturn]] void Exit(int status) override;
  // The dry run's questions (file_changes.cpp).
  int CheckCreate(std::string_view name, Handle like) override;
  int CheckChange(std::string_view name) override;
  bool Taken(std::string_view name) override;
  bool OptionFileIsLink() const override { return option_.link; }
  bool StdoutClosedAtStart() const override { return stdoutClosed_; }
  // The file written elsewhere (-o), and standard error (read_write.cpp).
  int CreateOutput(std::string_view path, const OptionRights& rights, Handle* handle) override;
  int WriteStderr(std::string_view text) override;
  // A run in a child process of its own (linux_host.cpp).
  int RunApart(std::string_view name, int (*body)(const void*), const void* context) override;
  // Whether the first name ends the options: POSIXLY_CORRECT is set, as
  // GNU programs read it (linux_host.cpp).
  bool OptionsEndAtFirstName() const;

 private:
  // What the run learnt of the option file at its first open as that.
  struct OptionFile {
    bool seen = false;  // opened once already in this folder
    uid_t owner = 0;    // then the owner of the file opened
    // Its permissions and group, which the run's end gives for the file
    // written elsewhere (-o), which grants no one more.
    mode_t mode = 0600;
    gid_t group = gid_t(-1);
    std::string name;   // as a message shows it, once opened
    bool link = false;  // its name a symbolic link to it
    // An ACL beyond its permissions, which the new file takes too: it may
    // name readers the permissions do not show.
    bool acl = false;
  };

  // The run's folder and names (run_folder.cpp, linux_host.cpp).
  // Opens the folder of `name` and forgets the last run's; refused when the
  // process must not run (its start).
  int OpenFolderOnly(std::string_view name);
  void CloseFolder();
  // The name in the run's folder for `name`, which must be in it; a folder
  // is opened first when no run has one.
  int LeafOf(std::string_view name, std::string* leaf);

  // The known files (known_files.cpp).
  // Access denied unless the file `fd`, just opened as `leaf` in the role
  // `role`, is a plain file and, as the option file, the one the run knows
  // under that name; as a companion file, the entry `entry` looked at
  // before the open, still fit to read (CheckCompanion). `*opened` is the
  // open file's status, once looked at.
  int CheckOpened(int fd, const std::string& leaf, FileRole role, const struct stat& entry,
                  struct stat* opened);
  // Who may read the new file: those who may read the option file.
  on_linux::NewFileReaders Readers() const;
  // What Create examines at the name `leaf` before it makes the file: the
  // entry there (`*target`, empty when there is none) is refused when it is
  // a file the run knows or, given the file `model` the new one is made
  // like, a leftover that may not be removed (ExamineLeftover).
  int ExamineAtName(const std::string& leaf, const struct stat* model, std::string* target);

  bool stdoutClosed_ = false;  // standard output closed at the start, set before the next
  std::string startRefusal_;   // why the process must not run, from its start
  std::string reason_;         // the last refusal's reason
  on_linux::RunFolder folder_;
  OptionFile option_;
  bool rightsTaken_ = false;  // the owner's, from the entry `rightsFrom_`
  on_linux::Identity rightsFrom_;
  on_linux::KnownFiles known_;
  on_linux::OpenFiles open_;
};

}  // namespace host
