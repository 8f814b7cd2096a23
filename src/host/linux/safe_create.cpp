// SPDX-License-Identifier: MIT
// The new file: a leftover at its name examined, the file made new, its owner, ACL and permissions.
#include "host/linux/safe_create.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"
#include "host/linux/errors.h"

namespace host::on_linux {

namespace {

// Gives the file `to` the access ACL of the file `from`, or none where
// `from` has none; `*set` tells whether one was given. A file created in a
// folder with a default ACL has that ACL, which may name users the option
// file does not. Nothing is done where the file system has no ACLs.
int CopyAcl(int from, int to, bool* set) {
  static const char kAcl[] = "system.posix_acl_access";
  *set = false;
  std::string acl(256, '\0');
  ssize_t n;
  while ((n = fgetxattr(from, kAcl, acl.data(), acl.size())) < 0 && errno == ERANGE &&
         acl.size() < 65536)
    acl.resize(acl.size() * 4);
  if (n >= 0) {
    if (fsetxattr(to, kAcl, acl.data(), std::size_t(n), 0) != 0) return DosError(errno);
    *set = true;
    return 0;
  }
  if (errno == ENOTSUP) return 0;
  if (errno != ENODATA) return DosError(errno);
  if (fremovexattr(to, kAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return DosError(errno);
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int ExamineLeftover(const struct stat& found, const struct stat& model, const int* reading,
                    int count, std::string* why) {
  auto refused = [why](const char* what) {
    *why = what;
    return kAccessDenied;
  };
  // A link, a named pipe, a socket, a device or a folder is not removed.
  if (S_ISLNK(found.st_mode)) return refused("a symbolic link");
  if (S_ISDIR(found.st_mode)) return refused("a folder");
  if (!S_ISREG(found.st_mode)) return refused("not a plain file");
  // A file with other names (a companion file, a kept NAME.OLD, another
  // user's file linked here) is someone else's.
  if (found.st_nlink > 1) return refused("a file with another name too");
  if ((found.st_mode & S_IWUSR) == 0) return refused("a read-only file");
  if (found.st_uid != geteuid() && found.st_uid != model.st_uid)
    return refused("another user's file");
  for (int i = 0; i < count; ++i) {
    struct stat other;
    if (reading[i] >= 0 && fstat(reading[i], &other) == 0 && SameFile(other, found))
      return refused("a file the run reads");
  }
  return 0;
}

int CreateNew(int folder, const std::string& leaf, int* fd) {
  *fd = openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return *fd < 0 ? DosError(errno) : 0;
}

int TakeOwnerAndMode(int fd, const struct stat& made, int like, const struct stat& model,
                     mode_t* complete) {
  const struct stat& st = made;
  // The option file's owner and group where the system allows it (root may
  // give a file away; a user may give it a group of their own), else the
  // running user's. Not allowed is EPERM, or EINVAL for an owner the system
  // cannot name here (one from outside the user namespace, as in a
  // container). Done first: a change of owner may clear mode bits.
  bool sameOwner = st.st_uid == model.st_uid;
  bool sameGroup = st.st_gid == model.st_gid;
  if (!sameOwner || !sameGroup) {
    auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if (fchown(fd, model.st_uid, model.st_gid) == 0) {
      sameOwner = sameGroup = true;
    } else {
      if (!refused()) return DosError(errno);
      if (!sameGroup) {
        if (fchown(fd, uid_t(-1), model.st_gid) == 0)
          sameGroup = true;
        else if (!refused())
          return DosError(errno);
      }
    }
  }
  // The option file's permissions. In a file that stays the running user's
  // while the option file is another's, the owner bits are the running
  // user's, who reads the option file: they read this one too (the second
  // step of a legacy upgrade reads it back), which grants no one more. In a
  // file of another group, the group bits are that group's, whose members
  // may have had only what anyone had: they get no more than that.
  bool aclSet = false;
  int error = CopyAcl(like, fd, &aclSet);
  if (error != 0) return error;
  mode_t bits = mode_t(model.st_mode & 0777);
  if (!sameOwner) bits |= S_IRUSR;
  if (!sameGroup) bits = GroupNoWiderThanOthers(bits);
  *complete = bits;
  // Never wider than that, before a byte of it is written, but writable by
  // its owner, so that a scratch file a stopped run leaves behind is not
  // refused as read-only by the next run. An ACL given sets the bits too.
  mode_t writing = mode_t(*complete | S_IWUSR);
  if ((aclSet || (st.st_mode & 07777) != writing) && fchmod(fd, writing) != 0)
    return DosError(errno);
  return 0;
}

}  // namespace host::on_linux
