// SPDX-License-Identifier: MIT
// The rename that never replaces, within one open folder.
#pragma once

#include <string>

#include "host/linux/known_files.h"

namespace host::on_linux {

// Renames `source` to `target`, both in the open folder `folder`; an
// existing `target` is access denied. `known`, when given, is the entry the
// run knows at `source` (the link not followed). Gives 0 or a DOS error
// number.
int RenameNoReplace(int folder, const std::string& source, const std::string& target,
                    const Identity* known = nullptr);

// The same for a file system without such a rename: a hard link and the
// removal of the old name, or where links are refused too, a plain rename
// once the new name is known to be free. Where the new link shows another
// file than `known` (a file system without stable inode numbers), the link
// is removed and the plain rename is used, if `source` still holds it.
int RenameByLink(int folder, const std::string& source, const std::string& target,
                 const Identity* known = nullptr);

}  // namespace host::on_linux
