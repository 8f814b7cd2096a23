// SPDX-License-Identifier: MIT
// Which companion files the run reads, and what a refused one is.
#include "host/linux/companion_rules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/linux/errors.h"

namespace host::posix {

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

}  // namespace

int CheckCompanion(int folder, int fd, uid_t owner, std::string* why) {
  struct stat st, place;
  if (fstat(fd, &st) != 0 || fstat(folder, &place) != 0) return DosError(errno);
  if (!S_ISREG(st.st_mode)) {
    *why = "not a plain file";
  } else if (st.st_nlink != 1) {
    *why = "a file with more than one link";
  } else if (st.st_dev != place.st_dev) {
    *why = "on another file system than its folder";
  } else if (st.st_uid != owner && st.st_uid != 0) {
    *why = "owned by another user than the option file";
  } else {
    int error = 0;
    // Its few lines are read to their ends, so a larger one than DOS can
    // hold (a sparse file of terabytes costs its maker nothing) would keep
    // the run reading for hours.
    if (std::uint64_t(st.st_size) > kLargestFile || LongerThanDosHolds(fd, &error))
      *why = "larger than 4 GiB - 1 bytes";
    else
      return error;
  }
  return kAccessDenied;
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

}  // namespace host::posix
