// SPDX-License-Identifier: MIT
// The run's folder, opened once, and the names in it: the option file's as
// typed and as found on the disk, the entry each name of the run means, and
// the spelling of the names the run makes.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace host::on_linux {

class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder() { Close(); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Opens the folder of the file `name` (as the core names it), walked one
  // component at a time (WalkToFolder; root's run follows no link that
  // another user may have put in its way), and finds the file's entry
  // there: as typed, else the one that matches it ignoring case. Several
  // that match, none as typed, are access denied, with `*why` listing
  // them, and the folder is not kept.
  int Open(std::string_view name, std::string* why);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Opens the folder again, so that its permissions are checked with the
  // rights the process has now; it stays as it was when that fails.
  int Reopen();

  // The name `leaf` in this folder of the file `name`: access denied when
  // `name` is in another folder, as every file of a run is in its one.
  int LeafOf(std::string_view name, std::string* leaf) const;
  // The option file's name as found on the disk; empty when not found.
  const std::string& FoundLeaf() const { return foundLeaf_; }
  // The entry on the disk that the name `leaf` means (the option file's
  // name means the entry found at the start); empty when there is none.
  // Where it is the entry of the name looked at, `*entry` is its status and
  // `*seen` is true.
  std::string OnDisk(const std::string& leaf, struct stat* entry = nullptr,
                     bool* seen = nullptr) const;
  // The entry a companion file's name means: of several that match it
  // ignoring case, the one spelled like the option file; empty, with
  // `*why`, when none of several is.
  std::string CompanionOnDisk(const std::string& leaf, std::string* why) const;
  // The name `leaf` that the run creates or renames to, spelled like the
  // option file (SpelledLike).
  std::string Spelled(const std::string& leaf) const;

 private:
  int fd_ = -1;
  std::string name_;       // as typed, with "/"
  std::string typedLeaf_;  // the option file's name as typed
  std::string foundLeaf_;  // and as found on the disk
};

}  // namespace host::on_linux
