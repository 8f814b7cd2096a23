// SPDX-License-Identifier: MIT
// Which companion files the run reads, looked at before they are opened, and what a refused one
// is.
#include "host/linux/companion_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/linux/errors.h"

namespace host::on_linux {

namespace {

// Whether reading the file from its start gives more than kLargestFile
// bytes; its position is not moved.
bool LongerThanDosHolds(int fd, int* error) {
  static unsigned char block[64 * 1024];
  std::uint64_t counted = 0;
  for (;;) {
    ssize_t n = pread(fd, block, sizeof block, off_t(counted));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = DosError(errno);
      return false;
    }
    if (n == 0) return false;
    counted += std::uint64_t(n);
    if (counted > kLargestFile) return true;
  }
}

std::string FewerReaders(const NewFileReaders& readers) {
  return "readable by fewer users than " + readers.name + " would be";
}

// Whether everyone who may read the new file may read a file of the
// permissions `bits` and the group `group`: those who may read any file
// (others), and the new file's group, who read it through its group only
// when it is the same.
bool ReadByAllReaders(mode_t bits, gid_t group, const NewFileReaders& readers) {
  if ((readers.mode & S_IROTH) != 0 && (bits & S_IROTH) == 0) return false;
  if ((readers.mode & S_IRGRP) == 0 || (bits & S_IROTH) != 0) return true;
  return group == readers.group && (bits & S_IRGRP) != 0;
}

// Why the file of the status `st` may not be read as a companion file; empty
// when it may be opened.
std::string Unfit(const struct stat& st, const NewFileReaders& readers) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (!S_ISREG(st.st_mode)) return "not a plain file";
  if (st.st_nlink != 1) return "a file with more than one link";
  if (st.st_uid != readers.owner && st.st_uid != 0)
    return "owned by another user than the option file";
  // Its few lines are read to their ends, so a larger one than DOS can
  // hold (a sparse file of terabytes costs its maker nothing) would keep
  // the run reading for hours.
  if (std::uint64_t(st.st_size) > kLargestFile) return "larger than 4 GiB - 1 bytes";
  // Its text goes into the new file: one that fewer users may read (one
  // that another user renamed to this name, whoever owns it) would show
  // them what it holds.
  if (!ReadByAllReaders(st.st_mode, st.st_gid, readers)) return FewerReaders(readers);
  return {};
}

// The mount the entry `name` of `at` is on (not followed), or 0 where the
// system does not tell it.
std::uint64_t MountOf(int at, const char* name, int flags) {
  struct statx sx;
  if (statx(at, name, flags | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0) return 0;
  return (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
}

}  // namespace

// Whether the file `fd` has an access ACL beyond its permissions: a minimal
// one, of the owner's, the group's and others' entries, says no more than
// they do. Gives 0 or the error of the look.
int AclBeyondMode(int fd, bool* beyond) {
  constexpr ssize_t kMinimalAcl = 4 + 3 * 8;
  ssize_t size = fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
  *beyond = size > kMinimalAcl;
  if (size >= 0 || errno == ENODATA || errno == ENOTSUP) return 0;
  return DosError(errno);
}

int LookAtCompanion(int folder, const std::string& name, const NewFileReaders& readers,
                    struct stat* entry, std::string* why) {
  if (fstatat(folder, name.c_str(), entry, AT_SYMLINK_NOFOLLOW) != 0) {
    *why = WhyNotOpened(errno);
    return DosError(errno);
  }
  *why = Unfit(*entry, readers);
  // A file mounted at the name is no file its owner put beside the option
  // file. The mount, not the device: on an overlay a file reports the
  // device of the layer it is on, not its folder's.
  std::uint64_t mount = MountOf(folder, name.c_str(), 0);
  std::uint64_t place = MountOf(folder, "", AT_EMPTY_PATH);
  if (why->empty() && mount != 0 && place != 0 && mount != place)
    *why = "on another mount than its folder";
  return why->empty() ? 0 : kAccessDenied;
}

int CheckCompanion(int fd, const struct stat& opened, const struct stat& entry,
                   const NewFileReaders& readers, std::string* why) {
  const struct stat& st = opened;
  if (st.st_dev != entry.st_dev || st.st_ino != entry.st_ino) {
    *why = "replaced while it was opened";
    return kAccessDenied;
  }
  bool beyond = false;
  if (int error = AclBeyondMode(fd, &beyond); error != 0) return error;
  // An ACL may grant some users of the group or others less than its
  // permissions show: only its owner counts as a reader then.
  *why = Unfit(st, readers);
  if (why->empty() && beyond && !ReadByAllReaders(st.st_mode & S_IRWXU, st.st_gid, readers))
    *why = FewerReaders(readers);
  if (!why->empty()) return kAccessDenied;
  int error = 0;
  if (LongerThanDosHolds(fd, &error)) {
    *why = "larger than 4 GiB - 1 bytes";
    return kAccessDenied;
  }
  return error;
}

std::string WhyNotOpened(int error) {
  switch (error) {
    case ENOENT: return {};
    // Opened without following one.
    case ELOOP: return "a symbolic link";
    case EACCES:
    case EPERM: return "permission denied";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
      return text;
    }
  }
}

}  // namespace host::on_linux
