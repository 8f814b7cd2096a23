// SPDX-License-Identifier: MIT
// The end of one run on the hosts that run several names in one process.
//
// The core ends a run where it stands (EndRun, EndWithRuntimeError), as straight-line code
// with no error plumbing; on DOS that ends the process. Here the host's Exit
// lets go of the run's files and throws RunEnded, with what the host learnt
// of the option file, which RunToEnd catches and gives back.
// An exception rather than a longjmp: it unwinds the core's frames by the
// language's rules, so a frame that ever holds something with a destructor
// is still right. The core's frames hold nothing to release (its state is
// the run's globals, which the driver resets once the run is over), and the DOS build, which
// has no exceptions, never comes here: its Exit ends the process.
#include <cstdlib>

#include "host/host.h"

namespace host {

namespace {

struct RunEnded {
  RunEnd end;
};

int runs = 0;  // RunToEnd calls under way

}  // namespace

RunEnd RunToEnd(void (*upgrade)(const void*), const void* context) {
  ++runs;
  RunEnd end;
  try {
    upgrade(context);
  } catch (const RunEnded& ended) {
    end = ended.end;
  }
  --runs;
  return end;
}

void EndThisRun(int status, const OptionRights& rights) {
  if (runs == 0) std::exit(status);
  throw RunEnded{{status, rights}};
}

}  // namespace host
