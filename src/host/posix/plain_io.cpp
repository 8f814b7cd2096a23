// SPDX-License-Identifier: MIT
#include "host/posix/plain_io.h"

#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/posix/errors.h"

namespace host::posix {

int ReadSome(int fd, unsigned char* buffer, std::size_t size, std::size_t* got) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) {
      *got = std::size_t(n);
      return 0;
    }
    // Interrupted before any byte came, the read is made again; `*got` is set only on success.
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
    // Without this the loop would never end, as `size` would not shrink.
    if (n == 0) return kDiskWriteError;
    // After a short write, 3 of 10 bytes say, the next starts at byte 3 with 7 left.
    data += n;
    size -= std::size_t(n);
  }
  return 0;
}

}  // namespace host::posix
