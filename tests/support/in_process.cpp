// SPDX-License-Identifier: MIT
#include "support/in_process.h"

#include "driver/driver.h"
#include "support/memory_host.h"

namespace testing_host {

// Makes `host` current for the upgrade, then turns the RunEnded thrown by MemoryHost::Exit into
// the returned status.
int RunInProcess(host::Host& host, std::string_view commandTail) {
  host::SetCurrent(&host);
  try {
    RunUpgrade(commandTail);
  } catch (const RunEnded& ended) {
    host::SetCurrent(nullptr);
    return ended.status;
  }
}

}  // namespace testing_host
