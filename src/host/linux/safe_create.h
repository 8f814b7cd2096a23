// SPDX-License-Identifier: MIT
// The scratch file: always a new file, made by this run, never one that
// was at its name before.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host::on_linux {

// Whether a file found at the scratch file's name may be removed to make
// room for the new one: only a plain file with no other name, writable by
// its owner (a file its owner may not write is read-only, like a file with
// the DOS attribute), owned by the running user or by the owner of the file
// `model`, and none of the files being read (`reading`, `count` of them).
// Gives 0 or access denied, with what the file is in `*why`.
int ExamineLeftover(const struct stat& found, const struct stat& model, const int* reading,
                    int count, std::string* why);

// Makes the file `leaf` in the open folder `folder`: the name must be free
// (an existing name, even a link, is access denied), and the file starts
// readable by its owner alone.
int CreateNew(int folder, const std::string& leaf, int* fd);

// The permissions `bits` for a file of another group than the one they were
// given in: the group's bits no more than anyone's.
inline mode_t GroupNoWiderThanOthers(mode_t bits) {
  return mode_t((bits & ~mode_t(070)) | (bits & (bits << 3) & 070));
}

// Gives the new file `fd`, whose status as it was made is `made`, the owner
// of `model` (the status of the file open as `like`) where the system
// allows it, that file's ACL and permissions (but writable by its owner);
// `*complete` is the permissions it takes once written.
int TakeOwnerAndMode(int fd, const struct stat& made, int like, const struct stat& model,
                     mode_t* complete);

}  // namespace host::on_linux
