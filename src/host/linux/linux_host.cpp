// SPDX-License-Identifier: MIT
// The Linux host's process: its start, the run's folder and rights, a run in a child, and the end
// of a run.
#include "host/linux/linux_host.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/heap.h"
#include "host/linux/errors.h"
#include "host/linux/owner_rights.h"
#include "host/linux/process_start.h"

namespace host {

extern "C" void OnBreak(int) {
  // Standard output is never buffered here, so there is nothing to write
  // out: end at once, as DOS does on Ctrl-C.
  _exit(255);
}

LinuxHost::LinuxHost() : startRefusal_(on_linux::StartProcess(&stdoutClosed_)) {
  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A closed pipe on standard output is a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
}

bool LinuxHost::OptionsEndAtFirstName() const {
  return std::getenv("POSIXLY_CORRECT") != nullptr;
}

void LinuxHost::CloseFolder() {
  folder_.Close();
  option_ = {};
  rightsTaken_ = false;
  known_.Forget();
}

std::string_view LinuxHost::LastReason() const {
  return reason_;
}

int LinuxHost::OpenFolderOnly(std::string_view name) {
  CloseFolder();
  if (!startRefusal_.empty()) {
    reason_ = startRefusal_;
    return kAccessDenied;
  }
  return folder_.Open(name, &reason_);
}

int LinuxHost::OpenFolder(std::string_view name) {
  reason_.clear();
  int error = OpenFolderOnly(name);
  bool changed = false;
  struct stat decided;
  if (error == 0)
    error =
        on_linux::TakeOwnersRights(folder_.Fd(), folder_.FoundLeaf(), &changed, &decided, &reason_);
  if (error == 0 && changed) {
    rightsFrom_ = on_linux::IdentityOf(decided);
    rightsTaken_ = true;
    // The folder again, now that its permissions are checked with the
    // owner's rights.
    error = folder_.Reopen();
  }
  if (error != 0) CloseFolder();
  return error;
}

int LinuxHost::LeafOf(std::string_view name, std::string* leaf) {
  if (!folder_.IsOpen()) {
    int error = OpenFolderOnly(name);
    if (error != 0) return error;
  }
  return folder_.LeafOf(name, leaf);
}

void* LinuxHost::Resize(void* block, std::size_t size) {
  return ResizeOnHeap(block, size);
}

void LinuxHost::Exit(int status) {
  OptionRights rights{unsigned(option_.mode), unsigned(option_.group)};
  CloseFolder();
  open_.CloseAll();
  EndThisRun(status, rights);
}

// A run that takes the option file's owner's rights keeps them for good: in a
// child, the next name starts as root again, and each run is exactly as if it
// were the only one. A keyboard break reaches the whole process group, and
// the parent ends at once too (255).
int LinuxHost::RunApart(std::string_view name, int (*body)(const void*), const void* context) {
  auto failed = [&](std::string cause, int status) {
    WriteDiagnostic(
        name, cause.append("; not upgraded (status ").append(std::to_string(status)).append(")"));
    return status;
  };
  pid_t child = fork();
  if (child < 0) {
    int error = errno;
    return failed(std::string("no process could be started for it: ") + std::strerror(error),
                  on_linux::DosError(error));
  }
  if (child == 0) _exit(body(context));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno == EINTR) continue;
    int error = errno;
    return failed(std::string("its process was lost: ") + std::strerror(error),
                  on_linux::DosError(error));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A keyboard break ends the whole run, as on DOS, with no message.
  int signal = WTERMSIG(status);
  if (signal == SIGINT) return 255;
  return failed(std::string("its process was ended by a signal: ") + strsignal(signal) +
                    "; its files stand as that process left them",
                128 + signal);
}

}  // namespace host
