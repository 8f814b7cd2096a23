// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "state/run_state.h"

// Splits a DOS path into its directory (up to and including the last "\" or
// ":"), its name (up to the first "." after that) and its extension (from
// that "."). Each part is cut to its capacity only after the positions have
// been found, so no part borrows characters from another.
void SplitPath(std::string_view path, DirString& Dir, NameString& Name, ExtString& Ext);

// The same split of the option file's name as typed on the command line,
// where "/" separates folders too, as on every system the tool runs on. The
// characters stay as typed.
void SplitTypedName(std::string_view name, DirString& Dir, NameString& Name, ExtString& Ext);
