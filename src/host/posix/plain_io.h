// SPDX-License-Identifier: MIT
// Reads and writes that go on after a signal, in the DOS numbering.
#pragma once

#include <cstddef>

namespace host::posix {

// Up to `size` bytes; `*got` is 0 at the end of the file.
int ReadSome(int fd, unsigned char* buffer, std::size_t size, std::size_t* got);
// All `size` bytes; a write that stores nothing is a disk write error.
int WriteAll(int fd, const unsigned char* data, std::size_t size);

}  // namespace host::posix
