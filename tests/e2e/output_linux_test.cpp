// SPDX-License-Identifier: MIT
// Standard output, standard error and the standard descriptors on real
// Linux ground: messages show the name as it was given, an absolute one
// too, with "/" for "\"; control characters of a name never reach the
// terminal; a run started with standard input closed changes nothing, and
// one started with its standard descriptors closed takes no file of the run
// for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"

namespace e2e {
namespace {

const std::string kKeyed = "[Quillmar V2.5]\r\n";

// Messages show the name as it was given, an absolute one too, with "/"
// for "\".
TEST_F(OwnFiles, AnAbsoluteNameIsShownWhole) {
  for (const char* folder : {"drv-already-v25", "drv-not-cfg-empty", kLegacy}) {
    for (bool backslashes : {false, true}) {
      SCOPED_TRACE(std::string(folder) + (backslashes ? ", typed with \\" : ""));
      TempDir dir;
      const std::string shown = (dir.path() / "MY").string();
      if (shown.size() > 70) GTEST_SKIP() << "the temporary folder's name is too long";
      std::string typed = shown;
      if (backslashes)
        for (char& c : typed)
          if (c == '/') c = '\\';
      LayCase(folder, dir.path());

      Outcome outcome = RunBinary(QM_BINARY, {typed}, dir.path());

      std::string expected = case_folder::Stdout(case_folder::Named(folder));
      expected.insert(0, dir.path().string() + "/");
      EXPECT_EQ(expected, outcome.out);
      EXPECT_EQ(case_folder::Status(case_folder::Named(folder)), outcome.status);
    }
  }
}

// Standard input closed when the tool starts: the option file may get
// descriptor 0. The upgrade is as usual, and an option file named like the
// scratch file is still known as it, refused with 5 and never emptied.
TEST_F(OwnFiles, ClosedStandardInputChangesNothing) {
  for (const char* folder : {kSectioned, kLegacyWithCompanions, "scratch-is-option-file-v24",
                             "scratch-is-option-file-v24-case", "scratch-is-option-file-legacy",
                             "scratch-is-option-file-legacy-case"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWrapped({"/bin/sh", "-c", "exec 0<&- && exec \"$0\" \"$@\"", QM_BINARY},
                                 CaseArguments(folder), dir.path());
    ExpectCaseResult(folder, outcome, dir.path());
  }
}

// Names that another user gave escape sequences (a new window title, a
// cleared screen, hidden text) reach the shell's glob. Into a pipe, as
// scripts read them, the bytes are the name's own; on a terminal each
// control character shows as "?", in the messages on standard output and
// standard error alike, in the names a refusal lists, and in the section
// header that the owner of the file quotes to the user who upgrades it.
TEST_F(Planted, ControlCharactersOfANameNeverReachTheTerminal) {
  struct Case {
    std::vector<std::string> files;
    std::string content;
    std::string typed;
    int status;
    std::string out;       // into a pipe
    std::string err;       // into a pipe
    std::string terminal;  // both on one terminal, which ends lines with CR LF
  };
  const Case cases[] = {
      {{"t\x1b]2;owned\a\x1b[2J/MY.CFG"},
       kKeyed,
       "t\x1b]2;owned\a\x1b[2J/MY",
       1,
       "t\x1b]2;owned\a\x1b[2J/MY.CFG is already in Quillmar V2.5 format.\r\n",
       "qm_upgrd: t\x1b]2;owned\a\x1b[2J/MY.CFG: version 2.5 already; left alone\n",
       "t?]2;owned??[2J/MY.CFG is already in Quillmar V2.5 format.\r\r\n"
       "qm_upgrd: t?]2;owned??[2J/MY.CFG: version 2.5 already; left alone\r\n"},
      {{"v\x1b[8ma.CFG", "v\x1b[8mA.cfg"},
       kKeyed,
       "v\x1b[8mA",
       5,
       "Error opening configuration file.\r\n",
       "qm_upgrd: v\x1b[8mA.CFG: more than one name matches it, none as typed: v\x1b[8mA.cfg, "
       "v\x1b[8ma.CFG\n"
       "qm_upgrd: v\x1b[8mA.CFG: not opened; not upgraded (status 5)\n",
       "Error opening configuration file.\r\r\n"
       "qm_upgrd: v?[8mA.CFG: more than one name matches it, none as typed: v?[8mA.cfg, "
       "v?[8ma.CFG\r\n"
       "qm_upgrd: v?[8mA.CFG: not opened; not upgraded (status 5)\r\n"},
      {{"MY.CFG"},
       "[Quillmar V2.4]\r\n[x\x1b[2J]\r\n",
       "MY",
       1,
       "Error converting cfg file.\r\n",
       "qm_upgrd: MY.CFG: not converted: no version knows the section header [x\x1b[2J] "
       "(misspelt?)\n"
       "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 1)\n",
       "Error converting cfg file.\r\r\n"
       "qm_upgrd: MY.CFG: not converted: no version knows the section header [x?[2J] "
       "(misspelt?)\r\n"
       "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 1)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    for (bool terminal : {false, true}) {
      TempDir dir;
      for (const std::string& file : c.files) {
        fs::create_directories((dir.path() / file).parent_path());
        WriteBytes(dir.path() / file, c.content);
      }
      if (!terminal) {
        Kept run = RunTool({"-v", c.typed}, dir.path());
        EXPECT_EQ(c.status, run.outcome.status);
        EXPECT_EQ(c.out, run.outcome.out);
        EXPECT_EQ(c.err, run.err);
        continue;
      }
      // script(1) gives the run a terminal of its own and copies what
      // reaches it.
      Outcome run = RunBinary("/bin/sh",
                              {"-c", "Q=$1 N=$2 exec script -qec 'exec \"$Q\" -v \"$N\"' /dev/null",
                               "sh", QM_BINARY, c.typed},
                              dir.path());
      EXPECT_EQ(c.status, run.status);
      EXPECT_EQ(c.terminal, run.out);
    }
  }
}

// Started with standard output closed, the run would open a file of its
// own as descriptor 1 and fail its first message: /dev/null takes it.
TEST_F(Planted, ClosedStandardDescriptorsTakeNoFileOfTheRun) {
  for (const char* closed : {">&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closed);
    TempDir dir;
    LayCase(kLegacy, dir.path());
    Kept run = RunKeepingErr({QM_BINARY, "MY"}, dir.path(), -1, closed);
    EXPECT_EQ(0, run.outcome.status);
    EXPECT_EQ("", run.outcome.out);
    EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(dir.path() / "MY.CFG"));
    EXPECT_EQ(Expected(kLegacy, "in/MY.CFG"), ReadBytes(dir.path() / "MY.OLD"));
  }
}

}  // namespace
}  // namespace e2e
