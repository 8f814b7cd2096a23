// SPDX-License-Identifier: MIT
// What the run reads: a companion file only when it is a plain file of the
// option file's owner in the option file's folder, readable by everyone who
// may read the new file its text goes into, and no file past the most a DOS
// file holds.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host::on_linux {

// The most bytes a DOS file holds, 4 GiB - 1: what is read of any file.
inline constexpr std::uint64_t kLargestFile = 0xFFFFFFFF;

// Who may read the new file a companion's text goes into: it takes the
// option file's owner, group and permissions.
struct NewFileReaders {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string name;  // the option file's name, as a message shows it
};

// Whether the file `fd` has an access ACL beyond its permissions (one that
// names users or groups). Gives 0 or the error of the look.
int AclBeyondMode(int fd, bool* beyond);

// Looks at the companion file `name` in the open folder `folder` without
// following a link and before it is opened, so that nothing the rules
// refuse (another user's named pipe, or file under a lease) is ever opened:
// `*entry` is what is there. Gives 0 when it may be opened: a plain file
// with one link, on the folder's mount, owned by the option file's owner or
// by root, no longer than kLargestFile, and readable by everyone who may
// read the new file; file not found for a missing one; else access denied
// or the look's error, with `*why` saying what it is.
int LookAtCompanion(int folder, const std::string& name, const NewFileReaders& readers,
                    struct stat* entry, std::string* why);

// Whether the file `fd`, whose status once open is `opened`, opened at the
// name whose entry was `entry`, may be read: that very file, still fit to
// open, readable by no fewer users once an ACL beyond its permissions
// counts as its owner's alone, and no longer than kLargestFile, counted by
// reading it (a file may claim a size of 0 and hold far more). Gives 0, or
// access denied with `*why`.
int CheckCompanion(int fd, const struct stat& opened, const struct stat& entry,
                   const NewFileReaders& readers, std::string* why);

// What a failed look at or open of a companion file says of it: nothing
// for a missing one, else its cause ("a symbolic link", "permission
// denied").
std::string WhyNotOpened(int error);

}  // namespace host::on_linux
