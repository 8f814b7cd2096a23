// SPDX-License-Identifier: MIT
// The one way the run ends.
#pragma once

#include "textio/location.h"

// The runtime error of a run that needs more memory than there is.
inline constexpr int kHeapOverflow = 203;

// Ends the run with `status`: the host's Exit ends the process, or, on a
// host that runs several names, unwinds to where the run began.
[[noreturn]] void EndRun(int status);

// A failed file operation: writes "Runtime error NNN at XXXX:XXXX." and
// ends the run with the error number as its status. Nothing is removed or
// renamed back: the files stand as the failed step left them, and the
// host's Exit lets go of those still open.
[[noreturn]] void EndWithRuntimeError(int error, Loc loc);

#if defined(QM_OPTIONS)
// Called by EndWithRuntimeError after the runtime-error line, to say on standard error
// which file the step worked on and why it failed; none by default.
void SetRuntimeErrorNote(void (*note)(int error, Loc loc));
#endif
