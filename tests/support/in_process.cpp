// SPDX-License-Identifier: MIT
#include "support/in_process.h"

#include "driver/driver.h"
#include "state/run_state.h"
#include "support/memory_host.h"

namespace testing_host {

int RunInProcess(host::Host& host, std::string_view commandTail) {
  host::SetCurrent(&host);
  try {
    RunUpgrade(commandTail);
  } catch (const RunEnded& ended) {
    // The memory the run kept ("[Formats]") goes back to its own host, not
    // to the next run's, which may be another.
    ResetRunState();
    host::SetCurrent(nullptr);
    return ended.status;
  }
}

}  // namespace testing_host
