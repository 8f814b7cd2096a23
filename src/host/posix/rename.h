// SPDX-License-Identifier: MIT
// The rename that never replaces, within one open folder.
#pragma once

#include <string>

namespace host::posix {

// Renames `source` to `target`, both in the open folder `folder`; an
// existing `target` is access denied. Gives 0 or a DOS error number.
int RenameNoReplace(int folder, const std::string& source, const std::string& target);

// The same for a file system without such a rename: a hard link and the
// removal of the old name, or where links are refused too, a plain rename
// once the new name is known to be free.
int RenameByLink(int folder, const std::string& source, const std::string& target);

}  // namespace host::posix
