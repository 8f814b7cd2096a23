// SPDX-License-Identifier: MIT
// What the run reads: a companion file only when it is a plain file of the
// option file's owner in the option file's folder, and no file past the
// most a DOS file holds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host::posix {

// The most bytes a DOS file holds, 4 GiB - 1: what is read of any file.
inline constexpr std::uint64_t kLargestFile = 0xFFFFFFFF;

// Whether the file `fd`, opened as a companion file in the open folder
// `folder` without following a link, may be read: a plain file with one
// link, on the folder's file system, owned by `owner` or by root, and no
// longer than kLargestFile, counted by reading it (a file may claim a size
// of 0 and hold far more). Gives 0, or access denied with `*why` saying
// what it is.
int CheckCompanion(int folder, int fd, uid_t owner, std::string* why);

// What a failed open of a companion file says of it: nothing for a missing
// one, else its cause ("a symbolic link", "permission denied").
std::string WhyNotOpened(int error);

}  // namespace host::posix
