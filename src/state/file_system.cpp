// SPDX-License-Identifier: MIT
// The checked file operations by name: rename, delete, commit the folder.
#include "state/file_system.h"

#include "host/host.h"
#include "textio/runtime_error.h"

void RenameFile(std::string_view from, std::string_view to, Loc loc) {
  int error = host::Current().Rename(from, to);
  if (error != 0) EndWithRuntimeError(error, loc);
}

void DeleteFile(std::string_view name, Loc loc) {
  int error = host::Current().Delete(name);
  if (error != 0) EndWithRuntimeError(error, loc);
}

void CommitFolder(std::string_view name, Loc loc) {
  int error = host::Current().CommitFolder(name);
  if (error != 0) EndWithRuntimeError(error, loc);
}
