// SPDX-License-Identifier: MIT
// A stand-in for a build of the tool that never stops, to show that the
// harness stops it (see run_binary_test.cpp). The first argument says how:
//   write    writes to endless.out and to standard output, without end
//   ignore   ignores SIGXFSZ and writes to endless.out until a write fails,
//            then ends with status 101
//   sleep    waits without end
//   spin     uses the processor without end
//   detach   leaves a process behind that holds standard output and waits
//            without end, its number in detached.pid, and ends with status 0
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

void WriteForever(bool toOutput) {
  static char block[65536];
  std::memset(block, 'x', sizeof block);
  int file = open("endless.out", O_WRONLY | O_CREAT | O_APPEND, 0644);
  for (;;) {
    if (write(file, block, sizeof block) < 0 && !toOutput) _exit(101);
    if (toOutput && write(STDOUT_FILENO, block, sizeof block) < 0) _exit(102);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how == "write") WriteForever(true);
  if (how == "ignore") {
    signal(SIGXFSZ, SIG_IGN);
    WriteForever(false);
  }
  if (how == "spin") {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  }
  if (how == "detach") {
    pid_t child = fork();
    if (child > 0) {
      std::string number = std::to_string(child);
      int file = open("detached.pid", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (write(file, number.data(), number.size()) < 0) return 1;
      return 0;
    }
  }
  if (how == "sleep" || how == "detach")
    for (;;) pause();
  return 2;
}
