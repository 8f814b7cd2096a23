// SPDX-License-Identifier: MIT
// The points between two system calls where a test may act as a racing process.
#include "host/linux/seam.h"

namespace host::on_linux {

namespace {
Seam current = nullptr;
}

void SetSeam(Seam seam) {
  current = seam;
}

void AtSeam(const char* point) {
  if (current != nullptr) current(point);
}

}  // namespace host::on_linux
