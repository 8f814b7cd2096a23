// SPDX-License-Identifier: MIT
// DOS names on Linux: a folder and a name in it, matched ignoring ASCII
// case where the exact name is missing.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace host::on_linux {

struct HostName {
  std::string folder;  // as typed, "/" between folders; empty for "."
  std::string leaf;    // the name in it
};

// "\" turned into "/", then split at the last "/".
HostName SplitName(std::string_view name);

// Opens the folder `folder` (as typed, "/" between folders; "." when
// empty) by walking it from its start one component at a time, each opened
// relative to the last and matched ignoring case where the exact one is
// missing (exact match first, else the first match in byte order). With
// `guardLinks` (root's run), once a folder on the way can be written by
// someone other than root, no symbolic link from there on is followed: one
// is path not found, with `*why` saying so. Gives 0 and the folder in
// `*fd` (for reading, or only as a place when it cannot be read), or a DOS
// error number. With `asTyped` (the folder of a new file the user names),
// no component is matched ignoring case, and a missing one is not found
// (2), as the system's own open of the whole path says.
int WalkToFolder(std::string_view folder, bool guardLinks, int* fd, std::string* why,
                 bool asTyped = false);

// The folder `path`, relative to `at` (with the extra open flags `extra`),
// for reading; one its user may search but not read only as a place: its
// names are then taken as given, and its sync is a sync of everything. -1,
// with errno, when neither opens.
int OpenFolderAt(int at, const char* path, int extra = 0);

// Every entry of the open folder `folder` that matches `leaf` ignoring
// case, in byte order; empty when the folder cannot be read.
std::vector<std::string> AllMatches(int folder, std::string_view leaf);

// The entry of the open folder `folder` named `leaf`, or else the first in
// byte order that matches it ignoring case; empty when there is none (or
// the folder cannot be read). Where the entry named `leaf` is the one
// given, `*entry` is the status it was found by and `*seen` is true.
std::string MatchInFolder(int folder, std::string_view leaf, struct stat* entry = nullptr,
                          bool* seen = nullptr);
// The first entry of the open folder `folder`, in byte order, that matches
// `leaf` ignoring case; empty when there is none.
std::string FirstMatch(int folder, std::string_view leaf);

}  // namespace host::on_linux
