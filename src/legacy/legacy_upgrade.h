// SPDX-License-Identifier: MIT
#pragma once

#include "textio/bounded.h"

// Turns the legacy file under CfgName into a sectioned file, keeps the legacy
// file as NAME.OLD, swaps the sectioned file into place under CfgName and
// leaves CfgFile open on it, after its header.
void UpgradeLegacy();

// Rewrites the tool arguments' "$x" placeholders to their "%" forms.
void TranslateDollarMacros(ShortString& T);

// The two halves of UpgradeLegacy: "[Directories]" to "[Output]" from the
// legacy lines, then "[Environments]" to "[Mouse]" and the swap of files.
void RewriteLegacyLines();
void CompleteSectionedFile();
