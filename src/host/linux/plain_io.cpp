// SPDX-License-Identifier: MIT
// Reads and writes that go on after a signal, and the open that waits out a lease.
#include "host/linux/plain_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/linux/errors.h"

namespace host::on_linux {

int ReadSome(int fd, unsigned char* buffer, std::size_t size, std::size_t* got) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) {
      *got = std::size_t(n);
      return 0;
    }
    if (errno != EINTR) return DosError(errno);
  }
}

int WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    if (n == 0) return kDiskWriteError;
    data += n;
    size -= std::size_t(n);
  }
  return 0;
}

int OpenPlainWaiting(int folder, const std::string& name, bool follow, int* fd) {
  *fd = -1;
  // A place alone neither waits nor breaks a lease; the file it holds is
  // then opened through it, not through the name again. A link not
  // followed is a place that is no plain file.
  int place = openat(folder, name.c_str(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (place < 0) return DosError(errno);
  struct stat st;
  int error = fstat(place, &st) != 0 ? DosError(errno) : 0;
  if (error == 0 && !S_ISREG(st.st_mode)) error = kAccessDenied;
  if (error == 0) {
    char through[32];
    snprintf(through, sizeof through, "/proc/self/fd/%d", place);
    *fd = open(through, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    // Without the process file system the file cannot be reached but by
    // its name: it is refused as the lease refused it.
    if (*fd < 0) error = errno == ENOENT ? DosError(EWOULDBLOCK) : DosError(errno);
  }
  close(place);
  return error;
}

}  // namespace host::on_linux
