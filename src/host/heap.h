// SPDX-License-Identifier: MIT
// The run's growing block on a host with a C heap.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace host {

// Host::Resize over realloc and free.
inline void* ResizeOnHeap(void* block, std::size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

}  // namespace host
