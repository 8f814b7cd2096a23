// SPDX-License-Identifier: MIT
#include "support/slow_read_host.h"

namespace testing_host {

// Caps each read at one byte, so callers must loop; a zero size stays zero.
int SlowReadHost::Read(host::Handle handle, unsigned char* buffer, std::size_t size,
                       std::size_t* got) {
  return MemoryHost::Read(handle, buffer, size < 1 ? size : 1, got);
}

}  // namespace testing_host
