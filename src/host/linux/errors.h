// SPDX-License-Identifier: MIT
// errno in the DOS numbering.
#pragma once

namespace host::on_linux {

//   ENOENT                              2   file not found
//   ENOTDIR ENAMETOOLONG                3   path not found
//   EMFILE ENFILE                       4   too many open files
//   EACCES EPERM EEXIST EISDIR ELOOP    5   access denied
//   ENOSPC EDQUOT EFBIG, short write  101   disk write error
//   EROFS                             150   write-protected disk
//   ENXIO ENODEV ENOMEDIUM            152   drive not ready
//   EIO                               154   data error
//   anything else                     162   general failure
int DosError(int error);

}  // namespace host::on_linux
