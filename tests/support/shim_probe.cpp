// SPDX-License-Identifier: MIT
// Calls each C library function the fault shim stands in for once, in the
// working directory, and prints a line "FUNCTION ERRNO" for each (0 when
// the call worked): the shim's own test runs it with and without rules.
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void Show(const char* name, long result) {
  std::printf("%s %d\n", name, result < 0 ? errno : 0);
}

}  // namespace

int main() {
  struct stat st;
  struct stat64 st64;
  Show("open", open("a", O_WRONLY | O_CREAT, 0600));
  Show("open64", open64("b", O_WRONLY | O_CREAT, 0600));
  Show("openat", openat(AT_FDCWD, "c", O_WRONLY | O_CREAT, 0600));
  Show("openat64", openat64(AT_FDCWD, "d", O_WRONLY | O_CREAT, 0600));
  int fd = ::open("e", O_RDWR | O_CREAT, 0600);  // counted too: rules name their files
  Show("write", write(fd, "xy", 2));
  Show("read", read(fd, &st, 1));
  Show("pread", pread(fd, &st, 1, 0));
  Show("pread64", pread64(fd, &st, 1, 0));
  Show("fstat", fstat(fd, &st));
  Show("fstat64", fstat64(fd, &st64));
  Show("fstatat_empty", fstatat(fd, "", &st, AT_EMPTY_PATH));
  Show("fchown", fchown(fd, uid_t(-1), gid_t(-1)));
  Show("fchmod", fchmod(fd, 0600));
  Show("ftruncate", ftruncate(fd, 0));
  Show("ftruncate64", ftruncate64(fd, 0));
  // A file system without user attributes still answers.
  char value[64];
  long n = fsetxattr(fd, "user.probe", "1", 1, 0);
  Show("fsetxattr", n < 0 && errno == ENOTSUP ? 0 : n);
  n = fgetxattr(fd, "user.probe", value, sizeof value);
  Show("fgetxattr", n < 0 && (errno == ENODATA || errno == ENOTSUP) ? 0 : n);
  n = fremovexattr(fd, "user.probe");
  Show("fremovexattr", n < 0 && (errno == ENODATA || errno == ENOTSUP) ? 0 : n);
  Show("fcntl", fcntl(fd, F_GETFL));
  Show("fcntl64", fcntl64(fd, F_GETFD));
  Show("fcntl_dupfd", fcntl(fd, F_DUPFD_CLOEXEC, 0));
  Show("dup", dup(fd));
  Show("dup2", dup2(fd, 100));
  Show("dup3", dup3(fd, 101, O_CLOEXEC));
  Show("fsync", fsync(fd));
  Show("fdatasync", fdatasync(fd));
  Show("close", close(fd));
  Show("stat", stat("e", &st));
  Show("stat64", stat64("e", &st64));
  Show("lstat", lstat("e", &st));
  Show("lstat64", lstat64("e", &st64));
  Show("fstatat", fstatat(AT_FDCWD, "e", &st, 0));
  Show("fstatat64", fstatat64(AT_FDCWD, "e", &st64, 0));
  Show("rename", rename("a", "a2"));
  Show("renameat", renameat(AT_FDCWD, "b", AT_FDCWD, "b2"));
  Show("renameat2", renameat2(AT_FDCWD, "c", AT_FDCWD, "c2", RENAME_NOREPLACE));
  Show("renameat2_plain", renameat2(AT_FDCWD, "d", AT_FDCWD, "d2", 0));
  Show("link", link("e", "e2"));
  Show("linkat", linkat(AT_FDCWD, "e", AT_FDCWD, "e3", 0));
  Show("unlink", unlink("e2"));
  Show("unlinkat", unlinkat(AT_FDCWD, "e3", 0));
  // Changes of nothing: each keeps what the process has. Giving the same
  // groups needs root; a user's refusal counts as the call made.
  gid_t groups[64];
  int count = getgroups(64, groups);
  n = setgroups(count < 0 ? 0 : std::size_t(count), groups);
  Show("setgroups", n < 0 && errno == EPERM && geteuid() != 0 ? 0 : n);
  Show("setresgid", setresgid(gid_t(-1), gid_t(-1), gid_t(-1)));
  Show("setresuid", setresuid(uid_t(-1), uid_t(-1), uid_t(-1)));
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
  Show("capget", syscall(SYS_capget, &header, caps));
  // What capget gave, given back: a change of nothing.
  Show("capset", syscall(SYS_capset, &header, caps));
  pid_t child = fork();
  if (child == 0) _exit(0);
  if (child > 0) waitpid(child, nullptr, 0);
  Show("fork", child);
  return 0;
}
