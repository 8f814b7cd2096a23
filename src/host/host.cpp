// SPDX-License-Identifier: MIT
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
