// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "host/host.h"

namespace testing_host {

// Runs the whole upgrade over `host` as if the process had been given
// `commandTail`, as one run of the program's (RunOnce), and gives the
// status it ended with.
int RunInProcess(host::Host& host, std::string_view commandTail);

}  // namespace testing_host
