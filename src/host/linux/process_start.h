// SPDX-License-Identifier: MIT
// The process as it is started, put right before the run opens anything.
#pragma once

#include <string>

namespace host::on_linux {

// Opens /dev/null as each of descriptors 0, 1 and 2 that is closed, so that
// no file of the run takes one of their numbers; ignores SIGXFSZ, so that a
// file-size limit fails the write (EFBIG) instead of ending the process;
// and drops every capability of a process that is not root but holds one
// that overrides file permissions or ownership. Gives the reason the run
// must not go on (a start set-user-ID or set-group-ID, or one the kernel
// marks secure), or empty. `*stdoutClosed` is set when standard output was
// one of those closed.
std::string StartProcess(bool* stdoutClosed);

// Whether the process holds, in its effective or permitted set, any
// capability that overrides file permissions or ownership.
bool HoldsFileCapabilities();

}  // namespace host::on_linux
