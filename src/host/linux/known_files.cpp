// SPDX-License-Identifier: MIT
// The files the run knows by their identity, the check of each file opened, and the descriptor
// tables.
#include "host/linux/known_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/linux/companion_rules.h"
#include "host/linux/errors.h"
#include "host/linux/linux_host.h"

namespace host::on_linux {

Identity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

Known* KnownFiles::Find(const std::string& leaf) {
  for (Known& entry : known_)
    if (!entry.leaf.empty() && entry.leaf == leaf) return &entry;
  return nullptr;
}

int KnownFiles::Remember(const std::string& leaf, int fd, Identity file, Identity atName) {
  Known* slot = Find(leaf);
  for (Known& entry : known_)
    if (slot == nullptr && entry.leaf.empty()) slot = &entry;
  if (slot == nullptr) return kTooManyOpenFiles;
  int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return DosError(errno);
  if (slot->held >= 0) close(slot->held);
  *slot = {leaf, file, atName, held};
  return 0;
}

int KnownFiles::CheckName(int folder, const std::string& leaf, const struct stat* entry) {
  const Known* known = Find(leaf);
  if (known == nullptr) return 0;
  struct stat st;
  if (entry == nullptr && fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return DosError(errno);
  return known->atName == IdentityOf(entry != nullptr ? *entry : st) ? 0 : kAccessDenied;
}

void KnownFiles::Forget() {
  for (Known& entry : known_) {
    if (entry.held >= 0) close(entry.held);
    entry = {};
  }
}

OpenFiles::OpenFiles() {
  for (int& fd : reading_) fd = -1;
  for (Written& slot : writing_) slot.fd = -1;
}

bool OpenFiles::CanRead() const {
  for (int fd : reading_)
    if (fd < 0) return true;
  return false;
}

void OpenFiles::Reading(int fd, Counted counted) {
  for (int i = 0; i < kMaxReading; ++i) {
    if (reading_[i] < 0) {
      reading_[i] = fd;
      counted_[i] = counted;
      return;
    }
  }
}

OpenFiles::Counted* OpenFiles::CountedOf(int fd) {
  Counted* counted = nullptr;
  for (int i = 0; i < kMaxReading; ++i)
    if (reading_[i] == fd) counted = &counted_[i];
  return counted;
}

OpenFiles::Written* OpenFiles::FreeWriting() {
  for (Written& slot : writing_)
    if (slot.fd < 0) return &slot;
  return nullptr;
}

const OpenFiles::Written* OpenFiles::WrittenOf(int fd) const {
  for (const Written& slot : writing_)
    if (slot.fd == fd) return &slot;
  return nullptr;
}

void OpenFiles::Forget(int fd) {
  for (int& slot : reading_)
    if (slot == fd) slot = -1;
  for (Written& slot : writing_)
    if (slot.fd == fd) slot.fd = -1;
}

void OpenFiles::CloseAll() {
  for (int& fd : reading_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  for (Written& slot : writing_) {
    if (slot.fd >= 0) close(slot.fd);
    slot.fd = -1;
  }
}

}  // namespace host::on_linux

namespace host {

int LinuxHost::CheckOpened(int fd, const std::string& leaf, FileRole role, const struct stat& entry,
                           struct stat* opened) {
  // The one look at the open file: what a descriptor is cannot change
  // while it is open, so each check below reads this status.
  if (fstat(fd, opened) != 0) return on_linux::DosError(errno);
  const struct stat& st = *opened;
  // A companion file: only the plain file its owner put beside the option
  // file that was looked at before the open is read.
  if (role == FileRole::kCompanion)
    return on_linux::CheckCompanion(fd, st, entry, Readers(), &reason_);
  // Only a plain file is read: a named pipe, a device, a socket or a
  // folder counts as a file that cannot be opened.
  if (S_ISDIR(st.st_mode)) reason_ = "a folder, not an option file";
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  if (const on_linux::Known* known = known_.Find(leaf))
    return known->file == on_linux::IdentityOf(st) ? 0 : kAccessDenied;
  // The file at the option file's name is the one the run knows there,
  // once it has opened it as the option file.
  if (option_.seen) return kAccessDenied;
  // The option file, opened as that for the first time: the name, or the
  // file its link leads to, must be the file opened.
  struct stat atName, through;
  if (fstatat(folder_.Fd(), leaf.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0)
    return on_linux::DosError(errno);
  if (fstatat(folder_.Fd(), leaf.c_str(), &through, 0) != 0) return on_linux::DosError(errno);
  if (on_linux::IdentityOf(through) != on_linux::IdentityOf(st)) return kAccessDenied;
  // The run's rights were those of the entry then at the name: another one
  // put there since is not read with them.
  if (rightsTaken_ && on_linux::IdentityOf(atName) != rightsFrom_) return kAccessDenied;
  // A look that fails counts as an ACL: it only makes the companion files
  // the run reads fewer.
  bool acl = true;
  if (on_linux::AclBeyondMode(fd, &acl) != 0) acl = true;
  option_ = {true, st.st_uid, mode_t(st.st_mode & 07777), st.st_gid, {}, S_ISLNK(atName.st_mode),
             acl};
  return known_.Remember(leaf, fd, on_linux::IdentityOf(st), on_linux::IdentityOf(atName));
}

on_linux::NewFileReaders LinuxHost::Readers() const {
  if (!option_.seen) return {geteuid(), gid_t(-1), 0600, {}};
  // The users an ACL names may read the new file through it, whatever the
  // permissions show: only a file anyone may read is read by no fewer.
  mode_t mode = option_.acl ? mode_t(option_.mode | S_IROTH) : option_.mode;
  return {option_.owner, option_.group, mode, option_.name};
}

}  // namespace host
