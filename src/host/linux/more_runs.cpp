// SPDX-License-Identifier: MIT
// What the Linux host adds for the command line of several names, the dry
// run and the new file written elsewhere: a run in a process of its own, the
// questions a dry run asks instead of changing the folder, the output file,
// and standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/linux/errors.h"
#include "host/linux/folder_names.h"
#include "host/linux/plain_io.h"
#include "host/linux/posix_host.h"
#include "host/linux/safe_create.h"

namespace host {

void PosixHost::CloseFiles() {
  for (int& fd : reading_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  for (Written& slot : writing_) {
    if (slot.fd >= 0) close(slot.fd);
    slot.fd = -1;
  }
}

int PosixHost::CheckCreate(std::string_view name, Handle like) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  // What Create examines before it removes a leftover and makes the file.
  std::string target = OnDisk(leaf);
  struct stat found, model;
  if (!target.empty() && fstatat(folder_, target.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
    if (Find(target) != nullptr) return kAccessDenied;
    if (like >= 0 && fstat(like, &model) == 0) {
      if (int error = posix::ExamineLeftover(found, model, reading_, kMaxReading); error != 0)
        return error;
    }
  }
  return CheckChange(name);
}

int PosixHost::CheckChange(std::string_view name) {
  std::string leaf;
  if (int error = LeafOf(name, &leaf); error != 0) return error;
  // With the rights the run has now (the owner's, when root took them).
  if (faccessat(folder_, ".", W_OK | X_OK, AT_EACCESS) != 0) return posix::DosError(errno);
  // In a sticky folder only root, the folder's owner and the entry's may
  // rename or remove the entry at the name.
  std::string target = OnDisk(leaf);
  struct stat place, entry;
  if (!target.empty() && fstat(folder_, &place) == 0 && (place.st_mode & S_ISVTX) != 0 &&
      fstatat(folder_, target.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    uid_t me = geteuid();
    if (me != 0 && me != place.st_uid && me != entry.st_uid) return kAccessDenied;
  }
  return 0;
}

bool PosixHost::Taken(std::string_view name) {
  // As Rename finds its way barred: by an entry of any kind, never opened.
  std::string leaf;
  return LeafOf(name, &leaf) != 0 || !OnDisk(leaf).empty();
}

int PosixHost::CreateOutput(std::string_view path, Handle* handle) {
  reason_.clear();
  // Its folder is walked as the option file's is, so that root's run
  // follows no link that another user may have put on the way; the name is
  // taken as typed (a backslash is a name character here).
  std::string name(path);
  std::size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash == 0 ? 1 : slash);
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  int at = -1;
  if (int error = posix::WalkToFolder(folder, geteuid() == 0, &at, &reason_, true); error != 0)
    return error;
  // "dir/" names the folder itself, which exists. Its owner's alone until
  // its permissions are set, before a byte is written.
  int fd = openat(at, leaf.empty() ? "." : leaf.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  int error = fd < 0 ? errno : 0;
  close(at);
  if (fd < 0) return posix::DosError(error);
  // The option file's permissions, less the umask and any execute bit; in a
  // file of another group (a set-group-ID folder's, the running user's), the
  // group bits are no more than anyone's, as in the file made beside it.
  mode_t mask = umask(0);
  umask(mask);
  mode_t bits = mode_t(optionMode_ & 0666);
  struct stat st;
  if (fstat(fd, &st) != 0) error = errno;
  if (error == 0 && st.st_gid != optionGroup_)
    bits = mode_t((bits & ~mode_t(070)) | (bits & (bits << 3) & 070));
  bits = mode_t(bits & ~mask);
  if (error == 0 && (st.st_mode & 07777) != bits && fchmod(fd, bits) != 0) error = errno;
  if (error != 0) {
    close(fd);
    return posix::DosError(error);
  }
  *handle = fd;
  return 0;
}

int PosixHost::WriteStderr(std::string_view text) {
  return posix::WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size());
}

// A run that takes the option file's owner's rights keeps them for good: in a
// child, the next name starts as root again, and each run is exactly as if it
// were the only one. A keyboard break reaches the whole process group, and
// the parent ends at once too (255).
int PosixHost::RunApart(int (*body)(const void*), const void* context) {
  pid_t child = fork();
  if (child < 0) return posix::DosError(errno);
  if (child == 0) _exit(body(context));
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return posix::DosError(errno);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WTERMSIG(status) == SIGINT ? 255 : 128 + WTERMSIG(status);
}

}  // namespace host
