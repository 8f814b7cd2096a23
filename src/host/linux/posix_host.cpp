// SPDX-License-Identifier: MIT
#include "host/linux/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "host/heap.h"
#include "host/linux/companion_rules.h"
#include "host/linux/errors.h"
#include "host/linux/folder_names.h"
#include "host/linux/owner_rights.h"
#include "host/linux/plain_io.h"
#include "host/linux/process_start.h"
#include "host/linux/rename.h"
#include "host/linux/safe_create.h"
#include "host/linux/seam.h"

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

PosixHost::PosixHost() : startRefusal_(posix::StartProcess()) {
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

// Each control character shown as "?", as ls shows it on a terminal: a
// name that another user made may hold escape sequences (a new window
// title, a cleared screen, hidden text) that a terminal would act on. Into
// a file or a pipe the bytes go as they are, as scripts read them.
void HideControls(char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) text[i] = '?';
  }
}

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list.append(list.empty() ? "" : ", ").append(name);
  return list;
}

}  // namespace

std::string_view PosixHost::LastReason() const {
  return reason_;
}

int PosixHost::OpenFolderOnly(std::string_view name) {
  CloseFolder();
  // The whole name is refused past the system's limit, as the system
  // would refuse it, though the folder alone may be shorter.
  if (name.size() >= PATH_MAX) return posix::DosError(ENAMETOOLONG);
  posix::HostName parts = posix::SplitName(name);
  // Root's run follows no link that another user may have put in its way.
  int fd = -1;
  int error = posix::WalkToFolder(parts.folder, geteuid() == 0, &fd, &reason_);
  if (error != 0) return error;
  folder_ = fd;
  folderName_ = parts.folder;
  typedLeaf_ = parts.leaf;
  foundLeaf_ = parts.leaf;
  struct stat st;
  if (parts.leaf.empty() || fstatat(fd, parts.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return 0;
  // No entry of the name as typed: the one that matches it ignoring case,
  // but never a pick among several.
  std::vector<std::string> matches = posix::AllMatches(fd, parts.leaf);
  foundLeaf_ = matches.size() == 1 ? matches[0] : std::string();
  if (matches.size() <= 1) return 0;
  reason_ = "more than one name matches it, none as typed: " + Listed(matches);
  CloseFolder();
  return kAccessDenied;
}

int PosixHost::OpenFolder(std::string_view name) {
  reason_.clear();
  optionMode_ = 0600;
  optionGroup_ = gid_t(-1);
  if (!startRefusal_.empty()) {
    reason_ = startRefusal_;
    return kAccessDenied;
  }
  int error = OpenFolderOnly(name);
  bool changed = false;
  struct stat decided;
  if (error == 0)
    error = posix::TakeOwnersRights(folder_, foundLeaf_, &changed, &decided, &reason_);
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

int PosixHost::CheckOpened(int fd, const std::string& leaf, FileRole role) {
  struct stat st;
  if (fstat(fd, &st) != 0) return posix::DosError(errno);
  // A companion file: only a plain file its owner put beside the option
  // file is read.
  if (role == FileRole::kCompanion) {
    return posix::CheckCompanion(folder_, fd, optionSeen_ ? optionOwner_ : geteuid(), &reason_);
  }
  // Only a plain file is read: a named pipe, a device, a socket or a
  // folder counts as a file that cannot be opened.
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  if (const Known* known = Find(leaf)) return known->file == IdentityOf(st) ? 0 : kAccessDenied;
  // The file at the option file's name is the one the run knows there,
  // once it has opened it.
  if (optionSeen_) return kAccessDenied;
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
  optionOwner_ = st.st_uid;
  optionMode_ = st.st_mode & 07777;
  optionGroup_ = st.st_gid;
  return Remember(leaf, fd, IdentityOf(atName));
}

int PosixHost::CheckName(const std::string& leaf) {
  const Known* known = Find(leaf);
  if (known == nullptr) return 0;
  struct stat st;
  if (fstatat(folder_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return posix::DosError(errno);
  return known->atName == IdentityOf(st) ? 0 : kAccessDenied;
}

std::string PosixHost::CompanionOnDisk(const std::string& leaf) {
  std::vector<std::string> matches = posix::AllMatches(folder_, leaf);
  if (matches.empty()) return leaf;
  if (matches.size() == 1) return matches[0];
  // Of several spellings, the one the option file has on the disk; none
  // when no one has it, as another user may have put any of them there.
  std::string spelled = posix::SpelledLike(leaf, typedLeaf_, foundLeaf_);
  for (const std::string& match : matches)
    if (match == spelled) return match;
  reason_ = "more than one name matches it, none spelled as the option file: " + Listed(matches);
  return {};
}

int PosixHost::OpenRead(std::string_view name, FileRole role, Handle* handle) {
  reason_.clear();
  if (!startRefusal_.empty()) {
    reason_ = startRefusal_;
    return kAccessDenied;
  }
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  int index = -1;
  for (int i = 0; i < kMaxReading; ++i)
    if (index < 0 && reading_[i] < 0) index = i;
  if (index < 0) return kTooManyOpenFiles;
  bool companion = role == FileRole::kCompanion;
  std::string target = companion ? CompanionOnDisk(leaf) : OnDisk(leaf);
  if (companion && target.empty()) return kAccessDenied;
  if (target.empty()) target = leaf;
  // Opening a named pipe or a device may wait or act: without blocking,
  // and refused right after. A companion file is never reached through a
  // link.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (companion ? O_NOFOLLOW : 0);
  int fd = openat(folder_, target.c_str(), flags);
  // A file another program holds a lease on refuses an open that may not
  // wait; a plain file's open waits for the lease to be let go.
  if (fd < 0 && errno == EWOULDBLOCK) {
    posix::AtSeam("read:would-wait");
    if (int error = posix::OpenPlainWaiting(folder_, target, !companion, &fd); error != 0) {
      if (companion && error == kAccessDenied) reason_ = "not a plain file";
      return error;
    }
  }
  if (fd < 0) {
    if (companion) reason_ = posix::WhyNotOpened(errno);
    return posix::DosError(errno);
  }
  int error = CheckOpened(fd, target, role);
  struct stat st;
  if (error == 0 && fstat(fd, &st) != 0) error = posix::DosError(errno);
  int now = error == 0 ? fcntl(fd, F_GETFL) : 0;
  if (error == 0 && (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0))
    error = posix::DosError(errno);
  if (error != 0) {
    close(fd);
    return error;
  }
  reading_[index] = fd;
  counted_[index] = {role, 0, std::uint64_t(st.st_size) > posix::kLargestFile};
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
  Counted* counted = nullptr;
  for (int i = 0; i < kMaxReading; ++i)
    if (reading_[i] == handle) counted = &counted_[i];
  if (counted == nullptr) return posix::ReadSome(handle, buffer, size, got);
  // No more is read of any file than a DOS file holds, counted whatever
  // size it claims: a companion file ends there; the option file would be
  // cut, so the run stops as on a full disk.
  bool companion = counted->role == FileRole::kCompanion;
  std::uint64_t left = posix::kLargestFile - counted->read + (companion ? 0 : 1);
  if (!companion && counted->tooLarge) return kDiskWriteError;
  if (size > left) size = std::size_t(left);
  if (size == 0) {
    *got = 0;
    return 0;
  }
  int error = posix::ReadSome(handle, buffer, size, got);
  if (error != 0) return error;
  counted->read += *got;
  return !companion && counted->read > posix::kLargestFile ? kDiskWriteError : 0;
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
  Known* known = Find(source);
  struct stat entry = {};
  if (known != nullptr) {
    entry.st_dev = known->atName.dev;
    entry.st_ino = known->atName.ino;
  }
  int error = posix::RenameNoReplace(folder_, source, target, known ? &entry : nullptr);
  if (error != 0) return error;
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
  line.append(name).append(": ").append(cause);
  // What the cause quotes (the names a refusal lists, a section header of
  // the file) may be another user's too.
  if (isatty(STDERR_FILENO) == 1) HideControls(line.data(), line.size());
  line.append("\n");
  posix::WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(line.data()), line.size());
}

void PosixHost::ShowName(char* name, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (name[i] == '\\') name[i] = '/';
  // A message goes to standard output, or to standard error with -o -.
  if (isatty(STDOUT_FILENO) == 1 || isatty(STDERR_FILENO) == 1) HideControls(name, size);
}

void PosixHost::Exit(int status) {
  CloseFolder();
  CloseFiles();
  EndThisRun(status);
}

}  // namespace host
