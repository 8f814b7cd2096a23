// SPDX-License-Identifier: MIT
// The Linux host's changes to the run's folder (the new file made, renames, the delete, the sync of
// the folder) and the dry run's questions about them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/linux/errors.h"
#include "host/linux/linux_host.h"
#include "host/linux/rename.h"
#include "host/linux/safe_create.h"
#include "host/linux/seam.h"

namespace host {

int LinuxHost::Create(std::string_view name, Handle like, Handle* handle) {
  reason_.clear();
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  on_linux::OpenFiles::Written* slot = open_.FreeWriting();
  if (slot == nullptr) return kTooManyOpenFiles;
  struct stat model;
  if (fstat(like, &model) != 0) return on_linux::DosError(errno);
  std::string target;
  if (int error = ExamineAtName(leaf, &model, &target); error != 0) return error;
  if (!target.empty()) {
    // A leftover: removed when it is safe to, never written into.
    on_linux::AtSeam("create:examined");
    if (unlinkat(folder_.Fd(), target.c_str(), 0) != 0 && errno != ENOENT)
      return on_linux::DosError(errno);
  } else {
    target = folder_.Spelled(leaf);
  }
  on_linux::AtSeam("create:removed");
  int fd = -1;
  int error = on_linux::CreateNew(folder_.Fd(), target, &fd);
  if (error != 0) return error;
  // One look at the new file serves each step: a change of owner or mode
  // leaves its identity as it was.
  mode_t complete = 0;
  struct stat st;
  error = fstat(fd, &st) != 0 ? on_linux::DosError(errno) : 0;
  if (error == 0) error = on_linux::TakeOwnerAndMode(fd, st, like, model, &complete);
  if (error == 0) {
    const on_linux::Identity made = on_linux::IdentityOf(st);
    error = known_.Remember(target, fd, made, made);
  }
  if (error != 0) {
    close(fd);
    return error;
  }
  *slot = {fd, complete};
  *handle = fd;
  return 0;
}

int LinuxHost::Rename(std::string_view from, std::string_view to) {
  std::string fromLeaf, toLeaf;
  if (int error = LeafOf(from, &fromLeaf); error != 0) return error;
  if (int error = LeafOf(to, &toLeaf); error != 0) return error;
  // The look that found the old name is the one its identity is checked
  // by.
  struct stat entry;
  bool seen = false;
  std::string source = folder_.OnDisk(fromLeaf, &entry, &seen);
  if (source.empty()) source = fromLeaf;
  if (int error = known_.CheckName(folder_.Fd(), source, seen ? &entry : nullptr); error != 0)
    return error;
  // Never replaces, not even a name that differs only in case.
  if (!folder_.OnDisk(toLeaf).empty()) return kAccessDenied;
  std::string target = folder_.Spelled(toLeaf);
  on_linux::AtSeam("rename:checked");
  on_linux::Known* known = known_.Find(source);
  int error =
      on_linux::RenameNoReplace(folder_.Fd(), source, target, known ? &known->atName : nullptr);
  if (error != 0) return error;
  if (known == nullptr) return 0;
  known->leaf = target;
  // Another file put at the name between the check and the rename has
  // been renamed instead: it goes back, and the run stops there.
  if (known_.CheckName(folder_.Fd(), target) != 0) {
    known->leaf = source;
    on_linux::RenameNoReplace(folder_.Fd(), target, source);
    return kAccessDenied;
  }
  return 0;
}

int LinuxHost::Delete(std::string_view name) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  std::string target = folder_.OnDisk(leaf);
  if (target.empty()) target = leaf;
  if (int error = known_.CheckName(folder_.Fd(), target); error != 0) return error;
  on_linux::AtSeam("delete:checked");
  if (unlinkat(folder_.Fd(), target.c_str(), 0) != 0) return on_linux::DosError(errno);
  if (on_linux::Known* known = known_.Find(target)) known->leaf.clear();
  return 0;
}

int LinuxHost::CommitFolder(std::string_view name) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  if (fsync(folder_.Fd()) == 0) return 0;
  // A folder opened only as a place (one its user may not read) cannot be
  // synced alone: everything is, instead. A file system that cannot sync a
  // folder has nothing of it to lose.
  if (errno == EBADF) {
    sync();
    return 0;
  }
  return errno == EINVAL ? 0 : on_linux::DosError(errno);
}

int LinuxHost::ExamineAtName(const std::string& leaf, const struct stat* model,
                             std::string* target) {
  *target = folder_.OnDisk(leaf);
  struct stat found;
  if (target->empty() || fstatat(folder_.Fd(), target->c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    target->clear();
    return 0;
  }
  if (known_.Find(*target) != nullptr) {
    reason_ = "a file the run reads";
    return kAccessDenied;
  }
  if (model == nullptr) return 0;
  return on_linux::ExamineLeftover(found, *model, open_.ReadingNow(),
                                   on_linux::OpenFiles::kMaxReading, &reason_);
}

int LinuxHost::CheckCreate(std::string_view name, Handle like) {
  reason_.clear();
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  struct stat model;
  bool modelKnown = like >= 0 && fstat(like, &model) == 0;
  std::string target;
  if (int error = ExamineAtName(leaf, modelKnown ? &model : nullptr, &target); error != 0)
    return error;
  return CheckChange(name);
}

int LinuxHost::CheckChange(std::string_view name) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  // With the rights the run has now (the owner's, when root took them).
  if (faccessat(folder_.Fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) return on_linux::DosError(errno);
  // In a sticky folder only root, the folder's owner and the entry's may
  // rename or remove the entry at the name.
  std::string target = folder_.OnDisk(leaf);
  struct stat place, entry;
  if (!target.empty() && fstat(folder_.Fd(), &place) == 0 && (place.st_mode & S_ISVTX) != 0 &&
      fstatat(folder_.Fd(), target.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    uid_t me = geteuid();
    if (me != 0 && me != place.st_uid && me != entry.st_uid) return kAccessDenied;
  }
  return 0;
}

bool LinuxHost::Taken(std::string_view name) {
  // As Rename finds its way barred: by an entry of any kind, never opened.
  std::string leaf;
  return LeafOf(name, &leaf) != 0 || !folder_.OnDisk(leaf).empty();
}

}  // namespace host
