// SPDX-License-Identifier: MIT
// The run's rights in a folder that others can write.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host::on_linux {

// Whether the open folder `folder` can be written by someone other than
// root: its owner is not root, or its group or other write bit is set.
// ACLs on the folder are not considered.
bool OthersCanWrite(int folder);

// Root's run in such a folder: the option file `leaf` in it (or the link at
// its name, not followed) decides. Root's own is refused (access denied),
// as nothing there is safe to act on with root's rights, and so is a plain
// file with more than one link (its owner may not be the one who linked it
// there); another user's makes the process that user for good: their
// supplementary groups, group and user, in that order. A missing one is
// file not found. `*changed` tells whether the rights were taken, and
// `*decided` is then the entry at the name that decided; `*why` says why
// the run is refused. Any other run changes nothing.
int TakeOwnersRights(int folder, const std::string& leaf, bool* changed, struct stat* decided,
                     std::string* why);

}  // namespace host::on_linux
