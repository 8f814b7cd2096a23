// SPDX-License-Identifier: MIT
// The end of one run on the hosts that run several names in one process.
//
// The core ends a run where it stands (EndRun, EndWithRuntimeError), as straight-line code
// with no error plumbing; on DOS that ends the process. Here the host's Exit
// lets go of the run's files and throws RunEnded, which RunToEnd catches.
// An exception rather than a longjmp: it unwinds the core's frames by the
// language's rules, so a frame that ever holds something with a destructor
// is still right. The core's frames hold nothing to release (its state is
// the run's globals, which the next run resets), and the DOS build, which
// has no exceptions, never comes here: its Exit ends the process.
#include <cstdlib>

#include "host/host.h"

namespace host {

namespace {

struct RunEnded {
  int status;
};

int runs = 0;  // RunToEnd calls under way

}  // namespace

int RunToEnd(void (*upgrade)(const void*), const void* context) {
  ++runs;
  int status = 0;
  try {
    upgrade(context);
  } catch (const RunEnded& ended) {
    status = ended.status;
  }
  --runs;
  return status;
}

void EndThisRun(int status) {
  if (runs == 0) std::exit(status);
  throw RunEnded{status};
}

}  // namespace host
