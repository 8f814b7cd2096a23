// SPDX-License-Identifier: MIT
#pragma once

#include "textio/bounded.h"

// Converts the sectioned file under CfgName into the keyed layout, swaps it
// into place and ends the run with status 0 (or ends it on bad input).
[[noreturn]] void UpgradeKeyed();

// Rewrites the percent macros of an argument list to their keyed forms.
void RewriteMacros(LongString& S);
