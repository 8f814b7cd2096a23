// SPDX-License-Identifier: MIT
// The one place where the names of the run's files are built, from the
// option file's Dir, Name and Ext, each kept whole.
#pragma once

#include "state/run_state.h"

// Dir Name Ext: the option file, which the new file replaces.
PathString OptionFileName();
// Dir Name .OLD: the file replaced, kept.
PathString KeptFileName();
// Dir upgrade.tmp: the scratch file each pass writes.
PathString ScratchFileName();
// Dir Name .COL and Dir Name .KEY: the companion files of a legacy file.
PathString ColourFileName();
PathString KeyFileName();
