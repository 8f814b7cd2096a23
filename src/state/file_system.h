// SPDX-License-Identifier: MIT
// The checked operations on files by their names and on the folder that
// holds them: each one either succeeds or ends the run with the
// runtime-error line.
#pragma once

#include <string_view>

#include "textio/location.h"

// Renames and deletes are applied to closed files only.
void RenameFile(std::string_view from, std::string_view to, Loc loc);
void DeleteFile(std::string_view name, Loc loc);
// Puts the renames and deletes in the folder of the file `name` on the disk.
void CommitFolder(std::string_view name, Loc loc);
