// SPDX-License-Identifier: MIT
// A file system in memory whose reads return one byte at a time, as a slow
// pipe does.
#pragma once

#include "support/memory_host.h"

namespace testing_host {

class SlowReadHost : public MemoryHost {
 public:
  int Read(host::Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override;
};

}  // namespace testing_host
