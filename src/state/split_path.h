// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "state/run_state.h"

// Where the folder part of `path` ends: after the last of `separators`, 0
// when there is none.
std::size_t FolderEnd(std::string_view path, std::string_view separators);

// Splits a DOS path into its directory (up to and including the last "\" or
// ":"), its name (up to the first "." after that) and its extension (from
// that "."). Each part is cut to its capacity only after the positions have
// been found, so no part borrows characters from another.
template <std::size_t D>
void SplitPath(std::string_view path, Bounded<D>& Dir, NameString& Name, ExtString& Ext,
               std::string_view separators = "\\:") {
  std::size_t dirEnd = FolderEnd(path, separators);
  std::string_view rest = path.substr(dirEnd);
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) dot = rest.size();
  Dir.Assign(path.substr(0, dirEnd));
  Name.Assign(rest.substr(0, dot));
  Ext.Assign(rest.substr(dot));
}

// The split of the option file's name as typed on the command line, where
// "/" separates folders too, as on every system the tool runs on. The
// characters stay as typed.
template <std::size_t D>
void SplitTypedName(std::string_view name, Bounded<D>& Dir, NameString& Name, ExtString& Ext) {
  SplitPath(name, Dir, Name, Ext, "\\/:");
}
