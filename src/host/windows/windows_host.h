// SPDX-License-Identifier: MIT
// The DOS platform on Windows, as a native console program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

struct _BY_HANDLE_FILE_INFORMATION;

namespace host {

class WindowsHost final : public Host {
 public:
  // Standard output is written through at once, so a keyboard break has
  // nothing buffered to lose; Ctrl-C and Ctrl-Break end the process with
  // status 255. Device errors fail at once, with no dialog box.
  WindowsHost();

  // A name of the run past MAX_PATH is path not found, before anything is
  // opened.
  int OpenFolder(std::string_view name, const MadeNames& made) override;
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
  void WriteDiagnostic(std::string_view name, std::string_view cause) override;
  void ShowName(char* name, std::size_t size) override;
  // Closes every file the run has open, then ends the run.
  [[noreturn]] void Exit(int status) override;
  int CheckCreate(std::string_view name, Handle like) override;
  int CreateOutput(std::string_view path, const OptionRights& rights, Handle* handle) override;
  int WriteStderr(std::string_view text) override;
  std::string_view LastReason() const override { return reason_; }
  bool StdoutClosedAtStart() const override;
  // Whether the first name ends the options: POSIXLY_CORRECT is set, as
  // GNU programs read it.
  bool OptionsEndAtFirstName() const;

 private:
  struct Slot {
    void* file = nullptr;  // the Windows handle; null when the slot is free
    bool reading = false;
    // A file created for writing: its name, and the attributes it takes
    // once it is committed and closed.
    std::string path;
    unsigned attributes = 0;
    bool committed = false;
  };
  static constexpr int kMaxOpen = 8;
  // What the host learns of one run's names, set by OpenFolder and reset
  // whole at the run's end, so that none reaches the next name.
  struct RunNames {
    std::string typedLeaf;       // the option file's name as typed, without its folder
    std::string foundLeaf;       // and as found on the disk; empty when not found
    std::size_t folderSize = 0;  // the length of the folder part of the run's names
  };

  // The slot of `handle`, or null when it names no open file.
  Slot* Find(Handle handle);
  // Whether the file `target` is one that the run has open for reading.
  bool BeingRead(const _BY_HANDLE_FILE_INFORMATION& target) const;
  int Keep(Slot slot, Handle* handle);

  // The name a created or renamed file takes: the option file's name as
  // found on the disk, its extension in the case of that one's.
  std::string Spelled(std::string_view name) const;

  Slot open_[kMaxOpen];
  void* stdout_;
  std::string reason_;  // why the last open failed, where its error does not say
  RunNames run_;
};

// The arguments of this process, split as Windows programs split them
// (SplitCommandLine), their wildcards expanded in the folders they name
// (ExpandWildcards).
std::vector<std::string> Arguments();

}  // namespace host
