// SPDX-License-Identifier: MIT
// The one way the run ends.
#pragma once

#include "textio/location.h"

// The runtime error of a run that needs more memory than there is.
inline constexpr int kHeapOverflow = 203;

// Ends the process with `status`.
[[noreturn]] void EndRun(int status);

// A failed file operation: writes "Runtime error NNN at XXXX:XXXX." and
// ends the process with the error number as its status. Nothing is closed
// or cleaned up.
[[noreturn]] void Abort(int error, Loc loc);
