// SPDX-License-Identifier: MIT
// The process put right at its start: the standard descriptors, SIGXFSZ, set-ID starts and
// capabilities.
#include "host/linux/process_start.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host::on_linux {

namespace {

void OpenClosedStandardDescriptors(bool* stdoutClosed) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    if (fd == STDOUT_FILENO) *stdoutClosed = true;
    // The lowest free number is this one, as those below it are open.
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

struct Capabilities {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
};

bool Has(const __u32 set[2], int capability) {
  return (set[capability / 32] >> (capability % 32) & 1u) != 0;
}

// Drops every capability of the process, for good: none is needed to read
// and write the files of a user's own folder.
void DropCapabilities() {
  Capabilities none;
  syscall(SYS_capset, &none.header, none.data);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
}

}  // namespace

bool HoldsFileCapabilities() {
  Capabilities held;
  if (syscall(SYS_capget, &held.header, held.data) != 0) return false;
  // Those that read, write, search or give away files whatever their
  // permissions say, or change them.
  static constexpr int kOverriding[] = {CAP_CHOWN,  CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH,
                                        CAP_FOWNER, CAP_FSETID,       CAP_LINUX_IMMUTABLE,
                                        CAP_SETUID, CAP_SETGID,       CAP_SYS_ADMIN,
                                        CAP_MKNOD,  CAP_SYS_PTRACE};
  const __u32 effective[2] = {held.data[0].effective, held.data[1].effective};
  const __u32 permitted[2] = {held.data[0].permitted, held.data[1].permitted};
  for (int capability : kOverriding)
    if (Has(effective, capability) || Has(permitted, capability)) return true;
  return false;
}

std::string StartProcess(bool* stdoutClosed) {
  OpenClosedStandardDescriptors(stdoutClosed);
  signal(SIGXFSZ, SIG_IGN);
  // Root's run keeps its own rule: the owner's rights in a folder others
  // can write, and then no capability at all.
  if (getuid() != geteuid() || getgid() != getegid() || getauxval(AT_SECURE) != 0)
    return "started set-user-ID or set-group-ID, which this program refuses";
  if (geteuid() != 0 && HoldsFileCapabilities()) {
    DropCapabilities();
    if (HoldsFileCapabilities()) return "holds capabilities over files that it cannot drop";
  }
  return {};
}

}  // namespace host::on_linux
