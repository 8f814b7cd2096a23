// SPDX-License-Identifier: MIT
// The Linux host's reading and writing: files opened for reading, the bytes read and written, -o's
// file, and the standard streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/linux/companion_rules.h"
#include "host/linux/errors.h"
#include "host/linux/folder_names.h"
#include "host/linux/linux_host.h"
#include "host/linux/plain_io.h"
#include "host/linux/safe_create.h"
#include "host/linux/seam.h"

namespace host {

namespace {

// The length of the well-formed UTF-8 character at `text[i]` of two bytes
// or more, or 0 where there is none: no overlong form, no surrogate, none
// past U+10FFFF.
std::size_t Utf8Length(const unsigned char* text, std::size_t i, std::size_t size) {
  unsigned char c = text[i];
  std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                       : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xF0 && c <= 0xF4 ? 4
                                                : 0;
  if (length == 0 || size - i < length) return 0;
  unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (text[i + 1] < low || text[i + 1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((text[i + k] & 0xC0) != 0x80) return 0;
  return length;
}

// Each control character shown as "?", as ls shows it on a terminal: a
// name that another user made may hold escape sequences (a new window
// title, a cleared screen, hidden text) that a terminal would act on. So
// are the C1 controls, 0x80 to 0x9F (0x9B starts a sequence as ESC [
// does), raw and in their UTF-8 form C2 80 to C2 9F, each byte a "?"; any
// other UTF-8 character is kept whole. Into a file or a pipe the bytes go
// as they are, as scripts read them.
void HideControls(char* text, std::size_t size) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = bytes[i];
    std::size_t length = Utf8Length(bytes, i, size);
    if (length == 2 && c == 0xC2 && bytes[i + 1] <= 0x9F) {
      bytes[i] = bytes[i + 1] = '?';
      ++i;
    } else if (length > 0) {
      i += length - 1;
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      bytes[i] = '?';
    }
  }
}

}  // namespace

int LinuxHost::OpenRead(std::string_view name, FileRole role, Handle* handle) {
  reason_.clear();
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  if (!open_.CanRead()) return kTooManyOpenFiles;
  bool companion = role == FileRole::kCompanion;
  std::string target = companion ? folder_.CompanionOnDisk(leaf, &reason_) : folder_.OnDisk(leaf);
  if (companion && target.empty()) return kAccessDenied;
  if (target.empty()) target = leaf;
  // A companion file is looked at before it is opened: an open of another
  // user's file may wait on their lease or named pipe.
  struct stat entry = {};
  if (companion) {
    if (int error = on_linux::LookAtCompanion(folder_.Fd(), target, Readers(), &entry, &reason_);
        error != 0)
      return error;
  }
  // Opening a named pipe or a device may wait or act: without blocking,
  // and refused right after. A companion file is never reached through a
  // link.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (companion ? O_NOFOLLOW : 0);
  int fd = openat(folder_.Fd(), target.c_str(), flags);
  // A file another program holds a lease on refuses an open that may not
  // wait; a plain file's open waits for the lease to be let go.
  if (fd < 0 && errno == EWOULDBLOCK) {
    on_linux::AtSeam("read:would-wait");
    if (int error = on_linux::OpenPlainWaiting(folder_.Fd(), target, !companion, &fd); error != 0) {
      if (companion && error == kAccessDenied) reason_ = "not a plain file";
      return error;
    }
  }
  if (fd < 0) {
    if (companion) reason_ = on_linux::WhyNotOpened(errno);
    return on_linux::DosError(errno);
  }
  struct stat st;
  int error = CheckOpened(fd, target, role, entry, &st);
  int now = error == 0 ? fcntl(fd, F_GETFL) : 0;
  if (error == 0 && (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0))
    error = on_linux::DosError(errno);
  if (error != 0) {
    close(fd);
    return error;
  }
  open_.Reading(fd, {role, 0, std::uint64_t(st.st_size) > on_linux::kLargestFile});
  // The name a refused companion file's message compares it with.
  if (!companion && option_.name.empty()) {
    option_.name = name;
    ShowName(option_.name.data(), option_.name.size());
  }
  *handle = fd;
  return 0;
}

int LinuxHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  on_linux::OpenFiles::Counted* counted = open_.CountedOf(handle);
  if (counted == nullptr) return on_linux::ReadSome(handle, buffer, size, got);
  // No more is read of any file than a DOS file holds, counted whatever
  // size it claims: a companion file ends there; the option file would be
  // cut, so the run stops as on a full disk.
  bool companion = counted->role == FileRole::kCompanion;
  std::uint64_t left = on_linux::kLargestFile - counted->read + (companion ? 0 : 1);
  if (!companion && counted->tooLarge) return kDiskWriteError;
  if (size > left) size = std::size_t(left);
  if (size == 0) {
    *got = 0;
    return 0;
  }
  int error = on_linux::ReadSome(handle, buffer, size, got);
  if (error != 0) return error;
  counted->read += *got;
  return !companion && counted->read > on_linux::kLargestFile ? kDiskWriteError : 0;
}

int LinuxHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  return on_linux::WriteAll(handle, data, size);
}

int LinuxHost::Commit(Handle handle) {
  // The final permissions are the option file's. They differ from those
  // the file was written with only when its owner may not write the option
  // file; set before the sync, which puts them on the disk with the data.
  // Only a file this run made is changed.
  const on_linux::OpenFiles::Written* slot = open_.WrittenOf(handle);
  if (slot != nullptr && (slot->mode & S_IWUSR) == 0 && fchmod(handle, slot->mode) != 0)
    return on_linux::DosError(errno);
  if (fsync(handle) != 0) return on_linux::DosError(errno);
  return 0;
}

int LinuxHost::Close(Handle handle) {
  open_.Forget(handle);
  if (close(handle) != 0 && errno != EINTR) return on_linux::DosError(errno);
  return 0;
}

int LinuxHost::CreateOutput(std::string_view path, const OptionRights& rights, Handle* handle) {
  reason_.clear();
  // Its folder is walked as the option file's is, so that root's run
  // follows no link that another user may have put on the way; the name is
  // taken as typed (a backslash is a name character here).
  std::string name(path);
  std::size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash == 0 ? 1 : slash);
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  int at = -1;
  // A folder on the way that is missing is path not found, as for the
  // option file.
  if (int error = on_linux::WalkToFolder(folder, geteuid() == 0, &at, &reason_, true); error != 0)
    return error == kFileNotFound ? kPathNotFound : error;
  // "dir/" names the folder itself, which exists. Its owner's alone until
  // its permissions are set, before a byte is written.
  const char* at_name = leaf.empty() ? "." : leaf.c_str();
  int fd =
      openat(at, at_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  int error = fd < 0 ? errno : 0;
  struct stat there;
  if (error == EEXIST || error == EISDIR)
    reason_ = fstatat(at, at_name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)
                  ? "a folder"
                  : "already there";
  close(at);
  if (fd < 0) return on_linux::DosError(error);
  // The option file's permissions, less the umask and any execute bit; in a
  // file of another group (a set-group-ID folder's, the running user's), the
  // group bits are no more than anyone's, as in the file made beside it.
  mode_t mask = umask(0);
  umask(mask);
  mode_t bits = mode_t(rights.mode & 0666);
  struct stat st;
  if (fstat(fd, &st) != 0) error = errno;
  if (error == 0 && st.st_gid != gid_t(rights.group)) bits = on_linux::GroupNoWiderThanOthers(bits);
  bits = mode_t(bits & ~mask);
  if (error == 0 && (st.st_mode & 07777) != bits && fchmod(fd, bits) != 0) error = errno;
  if (error != 0) {
    close(fd);
    return on_linux::DosError(error);
  }
  *handle = fd;
  return 0;
}

int LinuxHost::WriteStdout(std::string_view text) {
  return on_linux::WriteAll(STDOUT_FILENO, reinterpret_cast<const unsigned char*>(text.data()),
                            text.size());
}

int LinuxHost::WriteStderr(std::string_view text) {
  return on_linux::WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(text.data()),
                            text.size());
}

void LinuxHost::WriteDiagnostic(std::string_view name, std::string_view cause) {
  std::string line = "qm_upgrd: ";
  line.append(name).append(": ").append(cause);
  // What the cause quotes (the names a refusal lists, a section header of
  // the file) may be another user's too.
  if (isatty(STDERR_FILENO) == 1) HideControls(line.data(), line.size());
  line.append("\n");
  on_linux::WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(line.data()),
                     line.size());
}

void LinuxHost::ShowName(char* name, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (name[i] == '\\') name[i] = '/';
  // A message goes to standard output, or to standard error with -o -.
  if (isatty(STDOUT_FILENO) == 1 || isatty(STDERR_FILENO) == 1) HideControls(name, size);
}

}  // namespace host
