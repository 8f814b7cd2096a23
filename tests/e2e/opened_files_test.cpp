// SPDX-License-Identifier: MIT
// The files the real binary opens, where a case folder cannot hold them: a
// named pipe and a link to a device as companion files count as missing
// ones, and the run neither waits nor spins. The Linux host's own rules for
// what it opens are held by unit/opened_files_test.cpp, and what another
// user plants by planted_files_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/on_linux.h"
#include "e2e/run_binary.h"
#include "support/case_folder.h"

namespace e2e {
namespace {

// A named pipe and a link to a device as companion files count as missing
// ones: the run neither waits nor spins.
TEST_F(Security, CompanionFilesThatAreNoPlainFileAreLeftOut) {
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG",
             case_folder::InFile(case_folder::Named("leg-v23-dvips"), "MY.CFG"));
  ASSERT_EQ(0, mkfifo((dir.path() / "MY.COL").c_str(), 0644));
  fs::create_symlink("/dev/zero", dir.path() / "MY.KEY");

  Outcome outcome = RunBinary(QM_BINARY, {"MY"}, dir.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(case_folder::Stdout(case_folder::Named("leg-v23-dvips")), outcome.out);
  EXPECT_EQ(case_folder::OutFile(case_folder::Named("leg-v23-dvips"), "MY.CFG"),
            ReadBytes(dir.path() / "MY.CFG"));
}

}  // namespace
}  // namespace e2e
