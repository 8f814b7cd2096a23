// SPDX-License-Identifier: MIT
// Root's run in a folder others can write: the option file's owner's rights, taken for good.
#include "host/linux/owner_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/host.h"
#include "host/linux/errors.h"

namespace host::on_linux {

namespace {

// The supplementary groups of `user` as the system lists them, or only
// `group` for a user it does not know; `*primary` is their group.
std::vector<gid_t> GroupsOf(uid_t user, gid_t group, gid_t* primary) {
  const passwd* entry = getpwuid(user);
  if (entry == nullptr) {
    *primary = group;
    return {group};
  }
  *primary = entry->pw_gid;
  std::vector<gid_t> groups(32);
  for (int tries = 0; tries < 4; ++tries) {
    int count = int(groups.size());
    if (getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(std::size_t(count));
      return groups;
    }
    groups.resize(std::size_t(count) > groups.size() ? std::size_t(count) : groups.size() * 2);
  }
  return {entry->pw_gid};
}

// Whether the process is left with none of root's powers. A process set up
// to keep its capabilities across a change of user (secure bits a service
// manager may set) would otherwise act with them under the owner's name.
bool KeptNoPowers() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const __user_cap_data_struct& part : data)
    if (part.effective != 0 || part.permitted != 0) return false;
  return true;
}

int BecomeUser(uid_t user, gid_t group) {
  gid_t primary = group;
  std::vector<gid_t> groups = GroupsOf(user, group, &primary);
  if (setgroups(groups.size(), groups.data()) != 0) return kAccessDenied;
  if (setresgid(primary, primary, primary) != 0) return kAccessDenied;
  if (setresuid(user, user, user) != 0) return kAccessDenied;
  return KeptNoPowers() ? 0 : kAccessDenied;
}

}  // namespace

bool OthersCanWrite(int folder) {
  struct stat st;
  if (fstat(folder, &st) != 0) return true;
  return st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int TakeOwnersRights(int folder, const std::string& leaf, bool* changed, struct stat* decided,
                     std::string* why) {
  *changed = false;
  if (geteuid() != 0 || !OthersCanWrite(folder)) return 0;
  struct stat st;
  // A missing one is a failed open, here already: one made after this look
  // would be opened with root's rights.
  if (leaf.empty()) return kFileNotFound;
  if (fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return DosError(errno);
  if (st.st_uid == 0) {
    *why = "owned by root in a folder others can write";
    return kAccessDenied;
  }
  // A file with another name may be another user's, linked here by one who
  // may only read or write it: its owner's rights are not theirs to lend.
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    *why = "a file with more than one link, in a folder others can write";
    return kAccessDenied;
  }
  int error = BecomeUser(st.st_uid, st.st_gid);
  if (error != 0) *why = "its owner's rights could not be taken alone";
  *changed = error == 0;
  *decided = st;
  return error;
}

}  // namespace host::on_linux
