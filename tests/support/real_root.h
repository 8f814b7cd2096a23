// SPDX-License-Identifier: MIT
// Whether the tests run as root for the kernel. A build under fakeroot
// (a Debian package's, say) is told by the C library that it is root, but may
// not give a file away, read another user's or mount anything: the tests
// that need root ask the kernel itself, which fakeroot does not change.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

namespace testing_host {

inline bool RunsAsRoot() {
  return syscall(SYS_geteuid) == 0;
}

// Whether the C library tells another user than the kernel: fakeroot, which
// also keeps every file readable and writable by its real owner whatever
// mode a test gives it.
inline bool UnderFakeRoot() {
  return geteuid() != uid_t(syscall(SYS_geteuid));
}

}  // namespace testing_host
