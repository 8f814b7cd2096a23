// SPDX-License-Identifier: MIT
#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/heap.h"

namespace host {

namespace {

// errno in the DOS numbering.
//
//   ENOENT                              2   file not found (3, path not found,
//                                           when a directory on the way is
//                                           missing; see NotFound)
//   ENOTDIR                             3   path not found
//   EMFILE ENFILE                       4   too many open files
//   EACCES EPERM EEXIST EISDIR ELOOP    5   access denied
//   ENOSPC EDQUOT, a short write      101   disk write error
//   EROFS                             150   write-protected disk
//   ENXIO ENODEV ENOMEDIUM            152   drive not ready
//   EIO                               154   data error
//   anything else                     162   general failure
int DosError(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ELOOP: return kAccessDenied;
    case ENOSPC:
    case EDQUOT: return kDiskWriteError;
    case EROFS: return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kDriveNotReady;
    case EIO: return kDataError;
    default: return kGeneralFailure;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ENOENT is "path not found" when the directory that should hold the file
// is itself missing.
int NotFound(const std::string& path) {
  return IsDirectory(Parent(path)) ? kFileNotFound : kPathNotFound;
}

int Failure(int error, const std::string& path) {
  return error == ENOENT ? NotFound(path) : DosError(error);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The entry of `dir` that matches `component` ignoring ASCII case, the
// first in byte order; empty when there is none.
std::string MatchInDirectory(const std::string& dir, std::string_view component) {
  std::string best;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return best;
  while (const dirent* entry = readdir(d)) {
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, component) && (best.empty() || candidate < best))
      best = candidate;
  }
  closedir(d);
  return best;
}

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

extern "C" void OnBreak(int) {
  // Standard output is never buffered here, so there is nothing to write
  // out: end at once, as DOS does on Ctrl-C.
  _exit(255);
}

}  // namespace

std::string HostPath(std::string_view name) {
  std::string path(name.substr(0, kMaxName));
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || Exists(path)) return path;

  std::string resolved;
  std::size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool matching = true;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view component = std::string_view(path).substr(start, end - start);
    std::string next = resolved;
    next += component;
    if (matching && !component.empty() && component != "." && component != ".." && !Exists(next)) {
      std::string dir = resolved.empty() ? "." : resolved;
      std::string match = MatchInDirectory(dir, component);
      if (match.empty()) {
        matching = false;  // nothing below a missing component can exist
      } else {
        next = resolved + match;
      }
    }
    resolved = next;
    if (end == path.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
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

int PosixHost::OpenRead(std::string_view name, Handle* handle) {
  std::string path = HostPath(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(errno, path);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  for (int& slot : reading_) {
    if (slot < 0) {
      slot = fd;
      break;
    }
  }
  *handle = fd;
  return 0;
}

int PosixHost::Create(std::string_view name, Handle like, Handle* handle) {
  std::string path = HostPath(name);
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0) {
    // Only a plain file is written into: a link is never followed, and a
    // named pipe, a socket, a device or a folder is refused before it is
    // opened, since opening one may wait for ever or do something to it.
    if (!S_ISREG(existing.st_mode)) return kAccessDenied;
    // A file its owner may not write is read-only, like a file with the DOS
    // attribute: creating over it is refused even for a user whom the
    // system lets write anything.
    if ((existing.st_mode & S_IWUSR) == 0) return kAccessDenied;
  }
  struct stat model;
  if (fstat(like, &model) != 0) return DosError(errno);
  // Against what may be put at the name after the lstat: O_NOFOLLOW fails
  // on a symbolic link (ELOOP), and with O_NONBLOCK a named pipe is refused
  // at once, by the open when no one reads it (ENXIO), else by Prepare,
  // instead of waiting for a reader. A new file starts readable by its
  // owner alone. The file is emptied only after it is known to be none of
  // the files being read.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return errno == ENXIO ? kAccessDenied : Failure(errno, path);
  mode_t complete = 0;
  int error = Prepare(fd, like, model, &complete);
  if (error != 0) {
    close(fd);
    return error;
  }
  for (Written& slot : writing_) {
    if (slot.fd < 0) {
      slot = {fd, complete};
      break;
    }
  }
  *handle = fd;
  return 0;
}

int PosixHost::Prepare(int fd, int like, const struct stat& model, mode_t* complete) {
  struct stat st;
  if (fstat(fd, &st) != 0) return DosError(errno);
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return DosError(errno);
  // A file with other names (a companion file, a kept NAME.OLD) would be
  // emptied under all of them.
  if (st.st_nlink > 1) return kAccessDenied;
  for (int reading : reading_) {
    struct stat other;
    if (reading >= 0 && fstat(reading, &other) == 0 && other.st_dev == st.st_dev &&
        other.st_ino == st.st_ino)
      return kAccessDenied;
  }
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
  if (!sameGroup) bits = mode_t((bits & ~mode_t(070)) | (bits & (bits << 3) & 070));
  *complete = bits;
  // Never wider than that, before a byte of it is written, but writable by
  // its owner, so that a scratch file a stopped run leaves behind is not
  // refused as read-only by the next run. Set even when it is so already if
  // the file is not the option file's owner's: a third user's file, which
  // only its owner may change, is refused then (EPERM), as it would stay
  // theirs. An ACL given sets the bits too.
  mode_t writing = mode_t(*complete | S_IWUSR);
  if ((aclSet || !sameOwner || (st.st_mode & 07777) != writing) && fchmod(fd, writing) != 0)
    return DosError(errno);
  // A file that is empty already is left alone: truncating it anyway makes
  // some file systems write it out at close.
  if (st.st_size != 0 && ftruncate(fd, 0) != 0) return DosError(errno);
  return 0;
}

int PosixHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  for (;;) {
    ssize_t n = read(handle, buffer, size);
    if (n >= 0) {
      *got = std::size_t(n);
      return 0;
    }
    if (errno != EINTR) return DosError(errno);
  }
}

namespace {
int WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    if (n == 0) return kDiskWriteError;
    data += n;
    size -= std::size_t(n);
  }
  return 0;
}
}  // namespace

int PosixHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  return WriteAll(handle, data, size);
}

int PosixHost::Commit(Handle handle) {
  // The final permissions are the option file's. They differ from those
  // the file was written with only when its owner may not write the option
  // file; set before the sync, which puts them on the disk with the data.
  for (const Written& slot : writing_)
    if (slot.fd == handle && (slot.mode & S_IWUSR) == 0 && fchmod(handle, slot.mode) != 0)
      return DosError(errno);
  if (fsync(handle) != 0) return DosError(errno);
  return 0;
}

int PosixHost::Close(Handle handle) {
  for (int& slot : reading_)
    if (slot == handle) slot = -1;
  for (Written& slot : writing_)
    if (slot.fd == handle) slot.fd = -1;
  if (close(handle) != 0 && errno != EINTR) return DosError(errno);
  return 0;
}

namespace {
int RenameFailure(int error, const std::string& source, const std::string& target) {
  if (error == ENOENT) {
    // Either the file has gone or the new name's directory is missing.
    if (!Exists(source)) return NotFound(source);
    return NotFound(target);
  }
  return DosError(error);
}
}  // namespace

int RenameByLink(const std::string& source, const std::string& target) {
  // A hard link refuses an existing target just as a rename that never
  // replaces does.
  if (link(source.c_str(), target.c_str()) == 0) {
    if (unlink(source.c_str()) == 0) return 0;
    int error = errno;
    unlink(target.c_str());
    return Failure(error, source);
  }
  int error = errno;
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK) {
    if (Exists(target)) return kAccessDenied;
    if (rename(source.c_str(), target.c_str()) == 0) return 0;
    error = errno;
  }
  return RenameFailure(error, source, target);
}

int PosixHost::Rename(std::string_view from, std::string_view to) {
  std::string source = HostPath(from);
  std::string target = HostPath(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  int error = errno;
  // The file system cannot rename without replacing.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) return RenameByLink(source, target);
  return RenameFailure(error, source, target);
}

int PosixHost::Delete(std::string_view name) {
  std::string path = HostPath(name);
  if (unlink(path.c_str()) != 0) return Failure(errno, path);
  return 0;
}

int PosixHost::CommitFolder(std::string_view name) {
  std::string folder = Parent(HostPath(name));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // A folder its user may write but not read cannot be opened to sync it
    // alone: sync everything instead.
    sync();
    return 0;
  }
  if (fd < 0) return errno == ENOENT ? kPathNotFound : DosError(errno);
  // A file system that cannot sync a folder has nothing of it to lose.
  int error = fsync(fd) != 0 && errno != EINVAL ? DosError(errno) : 0;
  close(fd);
  return error;
}

void* PosixHost::Resize(void* block, std::size_t size) {
  return ResizeOnHeap(block, size);
}

int PosixHost::WriteStdout(std::string_view text) {
  return WriteAll(STDOUT_FILENO, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void PosixHost::ShowName(char* name, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (name[i] == '\\') name[i] = '/';
}

void PosixHost::Exit(int status) {
  std::exit(status);
}

}  // namespace host
