// SPDX-License-Identifier: MIT
#pragma once

#include "textio/bounded.h"

// Converts the sectioned file under CfgName into the keyed layout and puts
// it in place under CfgName, the input kept as NAME.OLD (or, on bad input,
// ends the run).
void UpgradeKeyed();

// Rewrites the percent macros of an argument list to their keyed forms.
void RewriteMacros(LongString& S);
