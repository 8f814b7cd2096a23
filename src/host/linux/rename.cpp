// SPDX-License-Identifier: MIT
// The rename that never replaces, and its stand-ins where the file system has no such rename.
#include "host/linux/rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/linux/errors.h"

namespace host::on_linux {

namespace {

// A plain rename once the new name is known to be free.
int RenameChecked(int folder, const std::string& source, const std::string& target) {
  struct stat st;
  if (fstatat(folder, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kAccessDenied;
  if (renameat(folder, source.c_str(), folder, target.c_str()) == 0) return 0;
  return DosError(errno);
}

}  // namespace

int RenameNoReplace(int folder, const std::string& source, const std::string& target,
                    const Identity* known) {
  if (renameat2(folder, source.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // The file system cannot rename without replacing.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
    return RenameByLink(folder, source, target, known);
  return DosError(error);
}

int RenameByLink(int folder, const std::string& source, const std::string& target,
                 const Identity* known) {
  // A hard link refuses an existing target just as a rename that never
  // replaces does.
  if (linkat(folder, source.c_str(), folder, target.c_str(), 0) == 0) {
    struct stat linked;
    if (known != nullptr && fstatat(folder, target.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
        IdentityOf(linked) != *known) {
      // The new name shows another file than the one the run knows at the
      // old: the file system numbers each name on its own (some FUSE file
      // systems have no stable inode numbers), or another file was put at
      // the old name. The new name goes, and only the run's own file is
      // renamed, once the name is known to be free.
      unlinkat(folder, target.c_str(), 0);
      struct stat at;
      if (fstatat(folder, source.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 ||
          IdentityOf(at) != *known)
        return kAccessDenied;
      return RenameChecked(folder, source, target);
    }
    if (unlinkat(folder, source.c_str(), 0) == 0) return 0;
    int error = errno;
    unlinkat(folder, target.c_str(), 0);
    return DosError(error);
  }
  int error = errno;
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK)
    return RenameChecked(folder, source, target);
  return DosError(error);
}

}  // namespace host::on_linux
