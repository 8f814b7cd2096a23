// SPDX-License-Identifier: MIT
// Where the folder part of a path ends, for SplitPath.
#include "state/split_path.h"

// The separator counts as folder: with "\:", "C:\A\B.EXE" gives 5.
std::size_t FolderEnd(std::string_view path, std::string_view separators) {
  std::size_t end = path.find_last_of(separators);
  return end == std::string_view::npos ? 0 : end + 1;
}
