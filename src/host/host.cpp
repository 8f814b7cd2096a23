// SPDX-License-Identifier: MIT
// The host the run calls, set once by the entry point.
#include "host/host.h"

namespace host {

namespace {
Host* current = nullptr;
}

Host& Current() {
  return *current;
}

void SetCurrent(Host* host) {
  current = host;
}

}  // namespace host
