// SPDX-License-Identifier: MIT
// The spelling of the files a run makes beside an option file found in
// another case than typed, for the hosts whose file systems keep case
// (Linux) or show it (Windows).
#pragma once

#include <string>
#include <string_view>

namespace host {

// Whether `a` and `b` are the same name but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The name `leaf` (no folder) that a run creates or renames to, spelled like
// the option file: when its name part is the typed one's (`typed`, ignoring
// case) and the option file was found as `found`, it takes the found name
// part, and its extension is the found one when they differ only in case,
// in lower case when every letter of the found extension is, else as given
// (MY.OLD beside MY.CFG, my.old beside my.cfg). Otherwise `leaf` as it is.
std::string SpelledLike(std::string_view leaf, std::string_view typed, std::string_view found);

}  // namespace host
