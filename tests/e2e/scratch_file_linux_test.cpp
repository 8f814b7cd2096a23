// SPDX-License-Identifier: MIT
// The scratch file upgrade.tmp on real Linux ground: a leftover of the
// running user with an odd mode leaves no trace in the new file, a named
// pipe there that someone reads is refused with nothing written into it,
// and a third user's leftover is refused with nothing changed, also on a
// file system without ACLs. The scratch file's faults under the system-call
// shim are held by faults_linux_test.cpp, root's own leftover for a user's
// file by rights_linux_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"

namespace e2e {
namespace {

// A leftover upgrade.tmp of the running user with an odd mode: the new
// option file has the old one's mode, not the leftover's.
TEST_F(OwnFiles, ALeftoverWithAnOddModeLeavesNoTraceInTheNewFile) {
  for (const char* folder : {kSectioned, kLegacy}) {
    for (mode_t leftover : {mode_t(0641), mode_t(0200), mode_t(06755), mode_t(0777)}) {
      SCOPED_TRACE(std::string(folder) + ", leftover mode " + std::to_string(leftover));
      TempDir dir;
      LayCase(folder, dir.path());
      ASSERT_EQ(0, chmod((dir.path() / "MY.CFG").c_str(), 0644));
      WriteBytes(dir.path() / "upgrade.tmp", std::string(5000, 'L') + "\r\n");
      ASSERT_EQ(0, chmod((dir.path() / "upgrade.tmp").c_str(), leftover));

      Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

      ExpectUpgraded(folder, outcome, dir.path());
      EXPECT_EQ(0644u, ModeOf(dir.path() / "MY.CFG")) << std::oct << ModeOf(dir.path() / "MY.CFG");
    }
  }
}

// A named pipe at upgrade.tmp that someone reads: refused with 5, and
// nothing is written into it.
TEST_F(OwnFiles, AFifoWithAReaderAtTheScratchNameIsRefused) {
  for (const char* folder : {kSectioned, kLegacy}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    const fs::path fifo = dir.path() / "upgrade.tmp";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(-1, reader);

    Outcome outcome = RunBinary(QM_BINARY, CaseArguments(folder), dir.path());

    char byte;
    EXPECT_GE(0, read(reader, &byte, 1)) << "bytes were written into the pipe";
    close(reader);
    EXPECT_EQ(5, outcome.status);
    EXPECT_NE(std::string::npos, outcome.out.find("Runtime error 005 at ")) << outcome.out;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"MY.CFG", case_folder::InFile(case_folder::Named(folder), "MY.CFG")}}),
              Tree(dir.path()));
  }
}

// A third user's leftover upgrade.tmp, even one anyone may write, is not
// the running user's to empty or replace: refused with 5, nothing changed.
// Also where the file system has no ACLs, and when they may not write it.
TEST_F(WithUsers, AThirdUsersLeftoverIsRefusedWithNothingChanged) {
  for (const char* type : {"", "ramfs"}) {
    for (mode_t leftover : {mode_t(0666), mode_t(0644), mode_t(0600)}) {
      SCOPED_TRACE(std::string(*type ? type : "this file system") + ", leftover mode " +
                   std::to_string(leftover));
      TempDir dir;
      std::unique_ptr<Mount> mounted;
      if (*type) {
        mounted = std::make_unique<Mount>(dir.path(), type);
        if (!mounted->mounted()) GTEST_SKIP() << "this machine does not allow mounting " << type;
      }
      LayCase(kSectioned, dir.path());
      const fs::path cfg = dir.path() / "MY.CFG";
      const fs::path scratch = dir.path() / "upgrade.tmp";
      WriteBytes(scratch, "a third user's\r\n");
      Give(dir.path(), runner_.uid, runner_.gid, 0755);
      // The option file's mode the leftover's too, or not.
      Give(cfg, runner_.uid, runner_.gid, leftover == 0666 ? 0666 : 0644);
      Give(scratch, other_.uid, other_.gid, leftover);

      Outcome outcome = RunAs(runner_, "", {"MY"}, dir.path());

      EXPECT_EQ(5, outcome.status);
      EXPECT_EQ("Runtime error 005 at ", outcome.out.substr(0, 21));
      EXPECT_EQ(
          "qm_upgrd: upgrade.tmp: another user's file, which the run leaves as it is; the "
          "upgrade of MY.CFG stops here, and nothing of it has changed\n",
          outcome.err);
      EXPECT_EQ((std::map<std::string, std::string>{
                    {"MY.CFG", case_folder::InFile(case_folder::Named(kSectioned), "MY.CFG")},
                    {"upgrade.tmp", "a third user's\r\n"}}),
                Tree(dir.path()));
      struct stat st = StatOf(scratch);
      EXPECT_EQ(other_.uid, st.st_uid);
      EXPECT_EQ(leftover, st.st_mode & 07777);
    }
  }
}

}  // namespace
}  // namespace e2e
