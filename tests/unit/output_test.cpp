// SPDX-License-Identifier: MIT
// Standard output and messages, in-process: the usage line of a run without
// an argument, what each open says on standard error, the reason a refused
// companion file is missing, the runtime-error line and its status when a
// file operation fails, the names shown with "/" for "\", and the report of
// each name of one process from its own run, and the status -v tells in
// full.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/driver.h"
#include "state/file_system.h"
#include "support/case_folder.h"
#include "support/fault_host.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "unit/host_folder.h"
#include "unit/text_file_fixture.h"

namespace {

using testing_host::LinuxHostTest;
using testing_host::MemoryHost;
using testing_host::RunInProcess;
using testing_host::TextFileTest;

TEST_F(LinuxHostTest, ShowNameTurnsBackslashesIntoSlashes) {
  char name[] = "sub\\MY.CFG";
  host_.ShowName(name, sizeof name - 1);
  EXPECT_STREQ("sub/MY.CFG", name);
}

TEST_F(TextFileTest, AFailedRenameWritesTheRuntimeErrorLineAndEndsWithItsNumber) {
  host::SetCurrent(&host_);
  host_.files["A"] = "a";
  host_.files["B"] = "b";
  host_.out = "before\r\n";
  const host::RunEnd end = host::RunToEnd(
      [](const void*) {
        RenameFile("A", "B", Loc::kRenameSectionedToOld);
        ADD_FAILURE() << "the run should have ended";
      },
      nullptr);
  EXPECT_EQ(5, end.status);
  EXPECT_EQ("before\r\nRuntime error 005 at 0003:0040.\r\n", host_.out);
  EXPECT_EQ("a", host_.files["A"]);
}

TEST(InProcess, NoArgumentShowsUsage) {
  MemoryHost host;
  EXPECT_EQ(0, RunInProcess(host, "  \t"));
  EXPECT_EQ(
      "Usage: QM_UPGRD CfgName[.CFG]\r\nQM_Upgrade converts option files of Quillmar "
      "V2.1 up to V2.4 into V2.5 format.\r\n",
      host.out);
}

// A companion file the host refuses to read is a missing one, with the same
// output and files, and one line on standard error for each, naming it and
// the host's reason; a missing one says it is not found.
TEST(InProcess, ACompanionFileRefusedIsMissingAndSaysWhy) {
  const std::filesystem::path folder = case_folder::Named("leg-v22-companions");
  MemoryHost missing, refused;
  missing.files["MY.CFG"] = case_folder::InFile(folder, "MY.CFG");
  refused.files = case_folder::In(folder);
  refused.refused = {{"MY.COL", "a symbolic link"}, {"MY.KEY", "owned by another user"}};

  EXPECT_EQ(0, RunInProcess(missing, "MY"));
  EXPECT_EQ(0, RunInProcess(refused, "MY"));

  EXPECT_EQ(
      "MY.COL: not found; the default colours are used\n"
      "MY.KEY: not found; the default key macros are used\n",
      missing.err);
  EXPECT_EQ(
      "MY.COL: a symbolic link, not read; the default colours are used\n"
      "MY.KEY: owned by another user, not read; the default key macros are used\n",
      refused.err);
  EXPECT_EQ(missing.out, refused.out);
  EXPECT_EQ(missing.files["MY.CFG"], refused.files["MY.CFG"]);
  EXPECT_EQ(missing.files["MY.OLD"], refused.files["MY.OLD"]);
}

// A legacy TeX argument line of 253 characters: extended by its suffix it
// is cut at 255 in the version 2.4 text, and that line, read back into an
// argument list of 79, is cut again; each cut names its line and length.
TEST(InProcess, EachCutOfALegacyValueSaysWhichLine) {
  std::string legacy = "D:\\ZELTA\\BIN\r\n";
  for (int line = 2; line <= 26; ++line)
    legacy += (line == 20 ? std::string(253, 'a') : std::string()) + "\r\n";
  MemoryHost host;
  host.files["MY.CFG"] = legacy;

  EXPECT_EQ(0, RunInProcess(host, "MY"));

  EXPECT_EQ(
      "MY.CFG: line 20 makes a line of 262 characters in the upgraded file; only its first 255 "
      "are written\n"
      "MY.COL: not found; the default colours are used\n"
      "MY.KEY: not found; the default key macros are used\n"
      "MY.CFG: line 29 of its version 2.4 text has 255 characters; only its first 79 are kept\n",
      host.err);
}

// Names upgraded in one process, as -a does on Windows: each is reported
// from its own run, never from what the one before left behind (a legacy
// layout for a name that does not open, a kept file for one left alone).
TEST(InProcess, EachNameOfOneProcessIsReportedFromItsOwnRun) {
  const std::filesystem::path folder = case_folder::Named("leg-v23-dvips");
  MemoryHost host;
  host.files["A.CFG"] = case_folder::InFile(folder, "MY.CFG");
  host::SetCurrent(&host);
  const char* const arguments[] = {"-a", "-v", "A", "B", "A"};

  EXPECT_EQ(2, RunCommandLine(5, arguments, false));
  host::SetCurrent(nullptr);

  EXPECT_EQ(
      "A.COL: not found; the default colours are used\n"
      "A.KEY: not found; the default key macros are used\n"
      "A.CFG: legacy, version 2.3; upgraded to version 2.5; the previous file is A.OLD\n"
      "B.CFG: not found\n"
      "B.CFG: not opened; not upgraded (status 2)\n"
      "A.CFG: version 2.5 already; left alone\n",
      host.err);
}

// The status -v tells is written in full at each count of digits: one,
// two, three, and at the edges where a digit is added.
TEST(InProcess, TheStatusOfVerboseHasEachOfItsDigits) {
  struct Told {
    int status;
    const char* err;
  };
  const Told table[] = {
      {9, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 9)\n"},
      {10, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 10)\n"},
      {64, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 64)\n"},
      {99, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 99)\n"},
      {100, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 100)\n"},
      {107, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 107)\n"},
      {250, "A.CFG: failed\nA.CFG: not opened; not upgraded (status 250)\n"},
  };
  for (const Told& told : table) {
    testing_host::FaultHost host(1, told.status);
    host::SetCurrent(&host);
    const char* const arguments[] = {"-v", "A"};
    EXPECT_EQ(told.status, RunCommandLine(2, arguments, false)) << told.status;
    host::SetCurrent(nullptr);
    EXPECT_EQ(told.err, host.err) << told.status;
  }
}

}  // namespace
