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
// control character, the C1 controls too, shows as "?", in the messages on
// standard output and standard error alike, in the names a refusal lists, in
// the file -o is told, and in the section header that the owner of the file
// quotes to the user who upgrades it.
TEST_F(Planted, ControlCharactersOfANameNeverReachTheTerminal) {
  struct Case {
    std::vector<std::string> files;  // each holding `content`
    std::string content;
    std::vector<std::string> args;
    int status;
    std::string out;       // into a pipe
    std::string err;       // into a pipe
    std::string terminal;  // both on one terminal, which ends lines with CR LF
  };
  const Case cases[] = {
      {{"t\x1b]2;owned\a\x1b[2J/MY.CFG"},
       kKeyed,
       {"-v", "t\x1b]2;owned\a\x1b[2J/MY"},
       1,
       "t\x1b]2;owned\a\x1b[2J/MY.CFG is already in Quillmar V2.5 format.\r\n",
       "qm_upgrd: t\x1b]2;owned\a\x1b[2J/MY.CFG: version 2.5 already; left alone\n",
       "t?]2;owned??[2J/MY.CFG is already in Quillmar V2.5 format.\r\r\n"
       "qm_upgrd: t?]2;owned??[2J/MY.CFG: version 2.5 already; left alone\r\n"},
      {{"v\x1b[8ma.CFG", "v\x1b[8mA.cfg"},
       kKeyed,
       {"-v", "v\x1b[8mA"},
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
       "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n",
       {"-v", "-o", "o\x1b]2;owned\a.cfg", "MY"},
       0,
       "",
       "qm_upgrd: MY.CFG: version 2.4; upgraded to version 2.5 into o\x1b]2;owned\a.cfg; the file "
       "is unchanged\n",
       "qm_upgrd: MY.CFG: version 2.4; upgraded to version 2.5 into o?]2;owned?.cfg; the file "
       "is unchanged\r\n"},
      {{"MY.CFG"},
       "[Quillmar V2.4]\r\n[x\x1b[2J]\r\n",
       {"-v", "MY"},
       1,
       "Error converting cfg file.\r\n",
       "qm_upgrd: MY.CFG: not converted: no version knows the section header [x\x1b[2J] "
       "(misspelt?)\n"
       "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 1)\n",
       "Error converting cfg file.\r\r\n"
       "qm_upgrd: MY.CFG: not converted: no version knows the section header [x?[2J] "
       "(misspelt?)\r\n"
       "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 1)\r\n"},
      // DEL is a control too; "~", just below it, is a letter.
      {{"d\x7f~/MY.CFG"},
       kKeyed,
       {"-v", "d\x7f~/MY"},
       1,
       "d\x7f~/MY.CFG is already in Quillmar V2.5 format.\r\n",
       "qm_upgrd: d\x7f~/MY.CFG: version 2.5 already; left alone\n",
       "d?~/MY.CFG is already in Quillmar V2.5 format.\r\r\n"
       "qm_upgrd: d?~/MY.CFG: version 2.5 already; left alone\r\n"},
      // The C1 controls, CSI raw and in UTF-8; a UTF-8 letter stays whole, and
      // an overlong form is no letter.
      {{"MY.CFG"},
       "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n",
       {"-v", "-o",
        "o\xc2\x9b"
        "2J\x9b"
        "5m\xc3\xa9\xc2\xa0.cfg",
        "MY"},
       0,
       "",
       "qm_upgrd: MY.CFG: version 2.4; upgraded to version 2.5 into o\xc2\x9b"
       "2J\x9b"
       "5m"
       "\xc3\xa9\xc2\xa0.cfg; the file is unchanged\n",
       "qm_upgrd: MY.CFG: version 2.4; upgraded to version 2.5 into o??2J?5m\xc3\xa9\xc2\xa0.cfg; "
       "the file is unchanged\r\n"},
      {{"MY.CFG"},
       "[Quillmar V2.4]\r\n[x\x85\xc2\x85\xe0\x9b\x80]\r\n",
       {"-v", "MY"},
       1,
       "Error converting cfg file.\r\n",
       "qm_upgrd: MY.CFG: not converted: no version knows the section header "
       "[x\x85\xc2\x85\xe0\x9b\x80] "
       "(misspelt?)\n"
       "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 1)\n",
       "Error converting cfg file.\r\r\n"
       "qm_upgrd: MY.CFG: not converted: no version knows the section header [x???\xe0??] "
       "(misspelt?)\r\n"
       "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 1)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    for (bool terminal : {false, true}) {
      TempDir dir;
      for (const std::string& file : c.files) {
        fs::create_directories((dir.path() / file).parent_path());
        WriteBytes(dir.path() / file, c.content);
      }
      if (!terminal) {
        Outcome run = RunBinary(QM_BINARY, c.args, dir.path());
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.err, run.err);
        continue;
      }
      // script(1) gives the run a terminal of its own and copies what
      // reaches it; bash's %q quotes each argument for its command, which
      // script hands to $SHELL: bash too, whatever the caller's shell is.
      std::vector<std::string> command = {
          "-c", "SHELL=/bin/bash exec script -qec \"$(printf '%q ' \"$@\")\" /dev/null", "bash",
          QM_BINARY};
      command.insert(command.end(), c.args.begin(), c.args.end());
      Outcome run = RunBinary("/bin/bash", command, dir.path());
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
    Outcome run =
        RunBinary("/bin/sh", {"-c", std::string("exec \"$0\" \"$@\" ") + closed, QM_BINARY, "MY"},
                  dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(dir.path() / "MY.CFG"));
    EXPECT_EQ(Expected(kLegacy, "in/MY.CFG"), ReadBytes(dir.path() / "MY.OLD"));
  }
}

// -o - with standard output closed at the start would write the new file
// to nothing and end with 0: a wrong use of -o, refused before anything is
// opened. With standard output open on nothing that reads it, it is the
// user's choice.
TEST_F(Planted, OutputToAClosedStandardOutputIsRefused) {
  TempDir dir;
  LayCase(kLegacy, dir.path());
  const Files laid = Tree(dir.path());
  Outcome run = RunBinary("/bin/sh", {"-c", "exec \"$0\" \"$@\" >&-", QM_BINARY, "-o", "-", "MY"},
                          dir.path());
  EXPECT_EQ(64, run.status);
  EXPECT_EQ(
      "qm_upgrd: -o -: standard output is closed, so the new file would go nowhere; qm_upgrd "
      "--help lists the options\n",
      run.err);
  EXPECT_EQ(laid, Tree(dir.path()));

  Outcome open = RunBinary(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/null", QM_BINARY, "-o", "-", "MY"}, dir.path());
  EXPECT_EQ(0, open.status) << open.err;
  EXPECT_EQ(laid, Tree(dir.path()));
}

}  // namespace
}  // namespace e2e
