// SPDX-License-Identifier: MIT
#include "host/posix/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/heap.h"
#include "host/posix/errors.h"
#include "host/posix/folder_names.h"
#include "host/posix/owner_rights.h"
#include "host/posix/plain_io.h"
#include "host/posix/rename.h"
#include "host/posix/safe_create.h"
#include "host/posix/seam.h"

namespace host {

extern "C" void OnBreak(int) {
  // Standard output is never buffered here, so there is nothing to write
  // out: end at once, as DOS does on Ctrl-C.
  _exit(255);
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

PosixHost::PosixHost() {
  for (int& fd : reading_) fd = -1;
  for (Written& slot : writing_) slot.fd = -1;
  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe on standard output is a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
}

PosixHost::~PosixHost() {
  CloseFolder();
}

void PosixHost::CloseFolder() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  folderName_.clear();
  typedLeaf_.clear();
  foundLeaf_.clear();
  optionSeen_ = false;
  rightsTaken_ = false;
  for (Known& entry : known_) {
    if (entry.held >= 0) close(entry.held);
    entry = {};
  }
}

namespace {

// The folder `path`, relative to `at`, for reading; one its user may
// search but not read only as a place: its names are then taken as given,
// and its sync is a sync of everything. -1, with errno, when neither opens.
int OpenFolderAt(int at, const char* path) {
  int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

}  // namespace

int PosixHost::OpenFolderOnly(std::string_view name) {
  CloseFolder();
  // The whole name is refused past the system's limit, as the system
  // would refuse it, though the folder alone may be shorter.
  if (name.size() >= PATH_MAX) return posix::DosError(ENAMETOOLONG);
  posix::HostName parts = posix::SplitName(name);
  std::string path = posix::MatchFolderPath(parts.folder);
  int fd = OpenFolderAt(AT_FDCWD, path.c_str());
  if (fd < 0) return errno == ENOENT ? kPathNotFound : posix::DosError(errno);
  folder_ = fd;
  folderName_ = parts.folder;
  typedLeaf_ = parts.leaf;
  foundLeaf_ = posix::MatchInFolder(fd, parts.leaf);
  return 0;
}

int PosixHost::OpenFolder(std::string_view name) {
  int error = OpenFolderOnly(name);
  bool changed = false;
  struct stat decided;
  if (error == 0) error = posix::TakeOwnersRights(folder_, foundLeaf_, &changed, &decided);
  if (error == 0 && changed) {
    rightsFrom_ = IdentityOf(decided);
    rightsTaken_ = true;
    // The folder again, now that its permissions are checked with the
    // owner's rights.
    int again = OpenFolderAt(folder_, ".");
    if (again < 0) {
      error = posix::DosError(errno);
    } else {
      close(folder_);
      folder_ = again;
    }
  }
  if (error != 0) CloseFolder();
  return error;
}

int PosixHost::LeafOf(std::string_view name, std::string* leaf) {
  posix::HostName parts = posix::SplitName(name);
  if (folder_ < 0) {
    int error = OpenFolderOnly(name);
    if (error != 0) return error;
  } else if (parts.folder != folderName_) {
    return kAccessDenied;  // every file of a run is in its one folder
  }
  *leaf = parts.leaf;
  return 0;
}

std::string PosixHost::OnDisk(const std::string& leaf) {
  struct stat st;
  if (leaf == typedLeaf_ && !foundLeaf_.empty() &&
      fstatat(folder_, foundLeaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return foundLeaf_;
  return posix::MatchInFolder(folder_, leaf);
}

PosixHost::Known* PosixHost::Find(const std::string& leaf) {
  for (Known& entry : known_)
    if (!entry.leaf.empty() && entry.leaf == leaf) return &entry;
  return nullptr;
}

int PosixHost::Remember(const std::string& leaf, int fd, Identity atName) {
  struct stat st;
  if (fstat(fd, &st) != 0) return posix::DosError(errno);
  Known* slot = Find(leaf);
  for (Known& entry : known_)
    if (slot == nullptr && entry.leaf.empty()) slot = &entry;
  if (slot == nullptr) return kTooManyOpenFiles;
  int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return posix::DosError(errno);
  if (slot->held >= 0) close(slot->held);
  *slot = {leaf, IdentityOf(st), atName, held};
  return 0;
}

PosixHost::Identity PosixHost::IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

int PosixHost::CheckOpened(int fd, const std::string& leaf) {
  struct stat st;
  if (fstat(fd, &st) != 0) return posix::DosError(errno);
  // Only a plain file is read: a named pipe, a device, a socket or a
  // folder counts as a file that cannot be opened.
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  if (const Known* known = Find(leaf)) return known->file == IdentityOf(st) ? 0 : kAccessDenied;
  // A companion file. Its few lines are read to their ends, so a larger
  // one than DOS can hold (a sparse file of terabytes costs its maker
  // nothing) would keep the run reading for hours: it counts as one that
  // cannot be opened.
  if (optionSeen_ || leaf != foundLeaf_) return st.st_size > kLargestCompanion ? kAccessDenied : 0;
  // The option file at its first open: the name, or the file its link
  // leads to, must be the file opened.
  struct stat atName, through;
  if (fstatat(folder_, leaf.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0)
    return posix::DosError(errno);
  if (fstatat(folder_, leaf.c_str(), &through, 0) != 0) return posix::DosError(errno);
  if (IdentityOf(through) != IdentityOf(st)) return kAccessDenied;
  // The run's rights were those of the entry then at the name: another one
  // put there since is not read with them.
  if (rightsTaken_ && IdentityOf(atName) != rightsFrom_) return kAccessDenied;
  optionSeen_ = true;
  return Remember(leaf, fd, IdentityOf(atName));
}

int PosixHost::CheckName(const std::string& leaf) {
  const Known* known = Find(leaf);
  if (known == nullptr) return 0;
  struct stat st;
  if (fstatat(folder_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return posix::DosError(errno);
  return known->atName == IdentityOf(st) ? 0 : kAccessDenied;
}

int PosixHost::OpenRead(std::string_view name, Handle* handle) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  int* slot = nullptr;
  for (int& free : reading_)
    if (slot == nullptr && free < 0) slot = &free;
  if (slot == nullptr) return kTooManyOpenFiles;
  std::string target = OnDisk(leaf);
  if (target.empty()) target = leaf;
  // Opening a named pipe or a device may wait or act: without blocking,
  // and refused right after.
  int fd = openat(folder_, target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file another program holds a lease on refuses an open that may not
  // wait; a plain file's open waits for the lease to be let go.
  if (fd < 0 && errno == EWOULDBLOCK) {
    posix::AtSeam("read:would-wait");
    if (int error = posix::OpenPlainWaiting(folder_, target, &fd); error != 0) return error;
  }
  if (fd < 0) return posix::DosError(errno);
  int error = CheckOpened(fd, target);
  int flags = error == 0 ? fcntl(fd, F_GETFL) : 0;
  if (error == 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
    error = posix::DosError(errno);
  if (error != 0) {
    close(fd);
    return error;
  }
  *slot = fd;
  *handle = fd;
  return 0;
}

int PosixHost::Create(std::string_view name, Handle like, Handle* handle) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  Written* slot = nullptr;
  for (Written& free : writing_)
    if (slot == nullptr && free.fd < 0) slot = &free;
  if (slot == nullptr) return kTooManyOpenFiles;
  struct stat model;
  if (fstat(like, &model) != 0) return posix::DosError(errno);
  std::string target = OnDisk(leaf);
  struct stat found;
  if (!target.empty() && fstatat(folder_, target.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
    // A leftover: removed when it is safe to, never written into.
    if (Find(target) != nullptr) return kAccessDenied;
    int error = posix::ExamineLeftover(found, model, reading_, kMaxReading);
    if (error != 0) return error;
    posix::AtSeam("create:examined");
    if (unlinkat(folder_, target.c_str(), 0) != 0 && errno != ENOENT) return posix::DosError(errno);
  } else {
    target = posix::SpelledLike(leaf, typedLeaf_, foundLeaf_);
  }
  posix::AtSeam("create:removed");
  int fd = -1;
  int error = posix::CreateNew(folder_, target, &fd);
  if (error != 0) return error;
  mode_t complete = 0;
  error = posix::TakeOwnerAndMode(fd, like, model, &complete);
  struct stat st;
  if (error == 0 && fstat(fd, &st) != 0) error = posix::DosError(errno);
  if (error == 0) error = Remember(target, fd, IdentityOf(st));
  if (error != 0) {
    close(fd);
    return error;
  }
  *slot = {fd, complete};
  *handle = fd;
  return 0;
}

int PosixHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  return posix::ReadSome(handle, buffer, size, got);
}

int PosixHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  return posix::WriteAll(handle, data, size);
}

int PosixHost::Commit(Handle handle) {
  // The final permissions are the option file's. They differ from those
  // the file was written with only when its owner may not write the option
  // file; set before the sync, which puts them on the disk with the data.
  // Only a file this run made is changed.
  for (const Written& slot : writing_)
    if (slot.fd == handle && (slot.mode & S_IWUSR) == 0 && fchmod(handle, slot.mode) != 0)
      return posix::DosError(errno);
  if (fsync(handle) != 0) return posix::DosError(errno);
  return 0;
}

int PosixHost::Close(Handle handle) {
  for (int& slot : reading_)
    if (slot == handle) slot = -1;
  for (Written& slot : writing_)
    if (slot.fd == handle) slot.fd = -1;
  if (close(handle) != 0 && errno != EINTR) return posix::DosError(errno);
  return 0;
}

int PosixHost::Rename(std::string_view from, std::string_view to) {
  std::string fromLeaf, toLeaf;
  if (int error = LeafOf(from, &fromLeaf); error != 0) return error;
  if (int error = LeafOf(to, &toLeaf); error != 0) return error;
  std::string source = OnDisk(fromLeaf);
  if (source.empty()) source = fromLeaf;
  if (int error = CheckName(source); error != 0) return error;
  // Never replaces, not even a name that differs only in case.
  if (!OnDisk(toLeaf).empty()) return kAccessDenied;
  std::string target = posix::SpelledLike(toLeaf, typedLeaf_, foundLeaf_);
  posix::AtSeam("rename:checked");
  int error = posix::RenameNoReplace(folder_, source, target);
  if (error != 0) return error;
  Known* known = Find(source);
  if (known == nullptr) return 0;
  known->leaf = target;
  // Another file put at the name between the check and the rename has
  // been renamed instead: it goes back, and the run stops there.
  if (CheckName(target) != 0) {
    known->leaf = source;
    posix::RenameNoReplace(folder_, target, source);
    return kAccessDenied;
  }
  return 0;
}

int PosixHost::Delete(std::string_view name) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  std::string target = OnDisk(leaf);
  if (target.empty()) target = leaf;
  if (int error = CheckName(target); error != 0) return error;
  posix::AtSeam("delete:checked");
  if (unlinkat(folder_, target.c_str(), 0) != 0) return posix::DosError(errno);
  if (Known* known = Find(target)) known->leaf.clear();
  return 0;
}

int PosixHost::CommitFolder(std::string_view name) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  if (fsync(folder_) == 0) return 0;
  // A folder opened only as a place (one its user may not read) cannot be
  // synced alone: everything is, instead. A file system that cannot sync a
  // folder has nothing of it to lose.
  if (errno == EBADF) {
    sync();
    return 0;
  }
  return errno == EINVAL ? 0 : posix::DosError(errno);
}

void* PosixHost::Resize(void* block, std::size_t size) {
  return ResizeOnHeap(block, size);
}

int PosixHost::WriteStdout(std::string_view text) {
  return posix::WriteAll(STDOUT_FILENO, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size());
}

void PosixHost::WriteDiagnostic(std::string_view name, std::string_view cause) {
  std::string line = "qm_upgrd: ";
  line.append(name).append(": ").append(cause).append("\n");
  posix::WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(line.data()), line.size());
}

void PosixHost::ShowName(char* name, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (name[i] == '\\') name[i] = '/';
}

void PosixHost::Exit(int status) {
  CloseFolder();
  CloseFiles();
  EndThisRun(status);
}

}  // namespace host
