// SPDX-License-Identifier: MIT
// Reads and writes that go on after a signal, in the DOS numbering.
#pragma once

#include <cstddef>
#include <string>

namespace host::on_linux {

// Up to `size` bytes; `*got` is 0 at the end of the file.
int ReadSome(int fd, unsigned char* buffer, std::size_t size, std::size_t* got);
// All `size` bytes; a write that stores nothing is a disk write error.
int WriteAll(int fd, const unsigned char* data, std::size_t size);
// Opens `name` in `folder` for reading with an open that may wait, as one
// that may not was refused for a lease: only when it is a plain file, and
// that very file, so that nothing put at the name meanwhile (a named pipe)
// can make the run wait for ever. A lease's wait is bounded by the system.
// Without `follow`, a link at the name is not followed.
int OpenPlainWaiting(int folder, const std::string& name, bool follow, int* fd);

}  // namespace host::on_linux
