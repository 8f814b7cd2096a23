// SPDX-License-Identifier: MIT
// errno in the DOS numbering.
#include "host/linux/errors.h"

#include <cerrno>

#include "host/host.h"

namespace host::on_linux {

// Turns an errno value into its DOS number through one stateless switch; call it only after a
// failure, since 0 would also come out as general failure.
int DosError(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    // A name already taken counts as denied, the same answer Rename gives when its own look finds
    // one.
    case EEXIST:
    case EISDIR:
    case ELOOP: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWriteError;
    case EROFS: return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kDriveNotReady;
    case EIO: return kDataError;
    default: return kGeneralFailure;
  }
}

}  // namespace host::on_linux
