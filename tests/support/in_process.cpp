// SPDX-License-Identifier: MIT
#include "support/in_process.h"

#include "driver/driver.h"

namespace testing_host {

int RunInProcess(host::Host& host, std::string_view commandTail) {
  host::SetCurrent(&host);
  int status = RunOnce(RunUpgrade, commandTail).status;
  // Cleared once the run has ended, so that the caller's host does not stay the current one.
  host::SetCurrent(nullptr);
  return status;
}

}  // namespace testing_host
