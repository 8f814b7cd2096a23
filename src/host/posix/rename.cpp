// SPDX-License-Identifier: MIT
#include "host/posix/rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/posix/errors.h"

namespace host::posix {

int RenameNoReplace(int folder, const std::string& source, const std::string& target) {
  if (renameat2(folder, source.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // The file system cannot rename without replacing.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
    return RenameByLink(folder, source, target);
  return DosError(error);
}

int RenameByLink(int folder, const std::string& source, const std::string& target) {
  // A hard link refuses an existing target just as a rename that never
  // replaces does.
  if (linkat(folder, source.c_str(), folder, target.c_str(), 0) == 0) {
    if (unlinkat(folder, source.c_str(), 0) == 0) return 0;
    int error = errno;
    unlinkat(folder, target.c_str(), 0);
    return DosError(error);
  }
  int error = errno;
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK) {
    struct stat st;
    if (fstatat(folder, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kAccessDenied;
    if (renameat(folder, source.c_str(), folder, target.c_str()) == 0) return 0;
    error = errno;
  }
  return DosError(error);
}

}  // namespace host::posix
