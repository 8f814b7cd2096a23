// SPDX-License-Identifier: MIT
#include "host/linux/seam.h"

namespace host::posix {

namespace {
Seam current = nullptr;
}

void SetSeam(Seam seam) {
  current = seam;
}

void AtSeam(const char* point) {
  if (current != nullptr) current(point);
}

}  // namespace host::posix
