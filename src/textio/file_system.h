// SPDX-License-Identifier: MIT
// The checked operations on files by their names and on the folder that
// holds them: each one either succeeds or ends the run with the
// runtime-error line; only the opening of the folder reports back.
#pragma once

#include <string_view>

#include "host/host.h"
#include "textio/location.h"

#if defined(QM_OPTIONS)
// Opens the folder that holds the file `name` and those the run makes
// beside it, `made` (Host::OpenFolder), where the run then works. Guarded:
// gives the DOS error number, 0 on success.
inline int OpenFolder(std::string_view name, const host::MadeNames& made) {
  return host::Current().OpenFolder(name, made);
}
#endif

// Renames and deletes are applied to closed files only.
void RenameFile(std::string_view from, std::string_view to, Loc loc);
void DeleteFile(std::string_view name, Loc loc);
// Puts the renames and deletes in the folder of the file `name` on the disk.
void CommitFolder(std::string_view name, Loc loc);
