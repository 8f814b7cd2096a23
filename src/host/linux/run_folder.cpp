// SPDX-License-Identifier: MIT
// The run's one folder and the entries its names mean there.
#include "host/linux/run_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "host/host.h"
#include "host/linux/errors.h"
#include "host/linux/folder_names.h"
#include "host/spelling.h"

namespace host::on_linux {

namespace {

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list.append(list.empty() ? "" : ", ").append(name);
  return list;
}

}  // namespace

int RunFolder::Open(std::string_view name, std::string* why) {
  Close();
  // The whole name is refused past the system's limit, as the system
  // would refuse it, though the folder alone may be shorter.
  if (name.size() >= PATH_MAX) return DosError(ENAMETOOLONG);
  HostName parts = SplitName(name);
  int fd = -1;
  int error = WalkToFolder(parts.folder, geteuid() == 0, &fd, why);
  if (error != 0) return error;
  fd_ = fd;
  name_ = parts.folder;
  typedLeaf_ = parts.leaf;
  foundLeaf_ = parts.leaf;
  struct stat st;
  if (parts.leaf.empty() || fstatat(fd, parts.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return 0;
  // No entry of the name as typed: the one that matches it ignoring case,
  // but never a pick among several.
  std::vector<std::string> matches = AllMatches(fd, parts.leaf);
  foundLeaf_ = matches.size() == 1 ? matches[0] : std::string();
  if (matches.size() <= 1) return 0;
  *why = "more than one name matches it, none as typed: " + Listed(matches);
  Close();
  return kAccessDenied;
}

void RunFolder::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  name_.clear();
  typedLeaf_.clear();
  foundLeaf_.clear();
}

int RunFolder::Reopen() {
  int again = OpenFolderAt(fd_, ".");
  if (again < 0) return DosError(errno);
  close(fd_);
  fd_ = again;
  return 0;
}

int RunFolder::LeafOf(std::string_view name, std::string* leaf) const {
  HostName parts = SplitName(name);
  if (parts.folder != name_) return kAccessDenied;
  *leaf = parts.leaf;
  return 0;
}

std::string RunFolder::OnDisk(const std::string& leaf, struct stat* entry, bool* seen) const {
  if (leaf == typedLeaf_ && !foundLeaf_.empty()) {
    struct stat st;
    if (fstatat(fd_, foundLeaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (entry != nullptr) *entry = st;
      if (seen != nullptr) *seen = true;
      return foundLeaf_;
    }
    // The name just looked at is not there: only another spelling may be.
    if (foundLeaf_ == leaf) return FirstMatch(fd_, leaf);
  }
  return MatchInFolder(fd_, leaf, entry, seen);
}

std::string RunFolder::CompanionOnDisk(const std::string& leaf, std::string* why) const {
  std::vector<std::string> matches = AllMatches(fd_, leaf);
  if (matches.empty()) return leaf;
  if (matches.size() == 1) return matches[0];
  // Of several spellings, the one the option file has on the disk; none
  // when no one has it, as another user may have put any of them there.
  std::string spelled = Spelled(leaf);
  for (const std::string& match : matches)
    if (match == spelled) return match;
  *why = "more than one name matches it, none spelled as the option file: " + Listed(matches);
  return {};
}

std::string RunFolder::Spelled(const std::string& leaf) const {
  return SpelledLike(leaf, typedLeaf_, foundLeaf_);
}

}  // namespace host::on_linux
