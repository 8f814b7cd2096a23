// SPDX-License-Identifier: MIT
// Faults on real Linux ground: the real binary under injected failures of
// one system call at a time (the shim in support/syscall_shim.cpp), where
// each failure ends the run with its own error number and the step it names
// and never loses the option file, and the calls the host must repeat or
// work around give the same files as a run without them; and the limits a
// process may be started under: few open files, too little memory for
// "[Formats]", a file-size limit below the new file's size, and an option
// file larger than DOS holds; and a leased file without the process file
// system to open it through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"
#include "support/file_size_limit.h"
#include "support/param_label.h"
#include "support/whole_runs.h"

namespace e2e {
namespace {

constexpr int kNobody = 65534;

std::string RuntimeError(int error) {
  char line[32];
  std::snprintf(line, sizeof line, "Runtime error %03d at ", error);
  return line;
}

class SyscallFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "the shim goes around this build's binary";
  }
  // The case folder's files laid out, the run made under `faults`.
  Outcome RunCase(const std::string& folder, const std::string& faults) {
    LayCase(folder, dir_.path());
    return RunWithFaults(faults, CaseArguments(folder), dir_.path());
  }
  std::map<std::string, std::string> CaseInput(const std::string& folder) {
    return case_folder::In(case_folder::Named(folder));
  }
  TempDir dir_;
};

const char* const kProbed[] = {"open",
                               "open64",
                               "openat",
                               "openat64",
                               "write",
                               "read",
                               "pread",
                               "pread64",
                               "fstat",
                               "fstat64",
                               "fstatat_empty",
                               "fchown",
                               "fchmod",
                               "ftruncate",
                               "ftruncate64",
                               "fsetxattr",
                               "fgetxattr",
                               "fremovexattr",
                               "fcntl",
                               "fcntl64",
                               "fcntl_dupfd",
                               "dup",
                               "dup2",
                               "dup3",
                               "fsync",
                               "fdatasync",
                               "close",
                               "stat",
                               "stat64",
                               "lstat",
                               "lstat64",
                               "fstatat",
                               "fstatat64",
                               "rename",
                               "renameat",
                               "renameat2",
                               "renameat2_plain",
                               "link",
                               "linkat",
                               "unlink",
                               "unlinkat",
                               "setgroups",
                               "setresgid",
                               "setresuid",
                               "capget",
                               "capset",
                               "fork"};

Outcome RunProbe(const std::string& faults, const fs::path& dir) {
  return RunBinary("/usr/bin/env",
                   {std::string("LD_PRELOAD=") + QM_SHIM, "QM_FAULT=" + faults, QM_SHIM_PROBE},
                   dir);
}

// The probe's lines when the calls named fail with `error` and the others
// work.
std::string ProbeLines(const std::map<std::string, int>& failed) {
  std::string lines;
  for (const char* name : kProbed) {
    auto it = failed.find(name);
    lines += std::string(name) + " " + std::to_string(it == failed.end() ? 0 : it->second) + "\n";
  }
  return lines;
}

// The shim itself: each function it stands in for, in each form the C
// library may bind, fails when a rule names its family, or that form alone,
// and works untouched without one.
TEST_F(SyscallFaults, TheShimFailsEachFunctionARuleNames) {
  TempDir untouched;
  Outcome outcome = RunProbe("", untouched.path());
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(ProbeLines({}), outcome.out);

  TempDir families;
  outcome = RunProbe(
      "open:*:EIO:a,open:*:EIO:b,open:*:EIO:c,open:*:EIO:d,rename:*:EIO,renameat2:*:EIO,"
      "link:*:EIO,unlink:*:EIO,fsync:*:EIO,close:*:EIO,write:*:EIO,read:*:EIO,fstat:*:EIO,"
      "stat:*:EIO,fchown:*:EIO,fchmod:*:EIO,ftruncate:*:EIO,fgetxattr:*:EIO,fsetxattr:*:EIO,"
      "fremovexattr:*:EIO,fcntl:*:EIO,dup:*:EIO,setgroups:*:EIO,setresgid:*:EIO,setresuid:*:EIO,"
      "capget:*:EIO,capset:*:EIO,pread:*:EIO,fork:*:EIO",
      families.path());
  EXPECT_EQ(0, outcome.status);
  std::map<std::string, int> all;
  for (const char* name : kProbed) all[name] = EIO;
  EXPECT_EQ(ProbeLines(all), outcome.out);

  TempDir forms;
  outcome = RunProbe(
      "openat:*:EIO,linkat:1:EPERM,fstat64:*:EIO,unlinkat:*:ENOENT,fcntl64:*:EIO,dup3:*:EIO,"
      "pread64:*:EIO",
      forms.path());
  EXPECT_EQ(0, outcome.status);
  // The file openat did not make is not there to rename.
  EXPECT_EQ(ProbeLines({{"openat", EIO},
                        {"linkat", EPERM},
                        {"fstat64", EIO},
                        {"fcntl64", EIO},
                        {"dup3", EIO},
                        {"pread64", EIO},
                        {"renameat2", ENOENT},
                        {"unlinkat", ENOENT}}),
            outcome.out);

  for (const char* unread : {"lnk:1:EIO", "fstat:opn+1:EIO", "fstat:open+0:EIO"}) {
    TempDir unknown;
    EXPECT_EQ(125, RunProbe(unread, unknown.path()).status) << unread;
  }
}

// The three kinds of run: a legacy file with both companion files (two
// passes), a complete sectioned file, and a legacy file alone.
const char* const kRuns[] = {"leg-v22-companions", "v24-full-tex-install", "leg-v23-dvips"};

// Faults the host must get past: the run gives exactly the case's files.
struct Survived {
  const char* label;
  const char* faults;
  friend void PrintTo(const Survived& c, std::ostream* out) { *out << c.faults; }
};

class SurvivedFault : public SyscallFaults, public ::testing::WithParamInterface<Survived> {};

// The shim's log says a run reached the row's fault (a run with a single
// write has no second one to cut), but for the row of a file no run has,
// whose runs are ones without a fault: a row whose call the host no longer
// makes would pass untried.
TEST_P(SurvivedFault, GivesTheFilesOfARunWithoutIt) {
  const std::string faults = GetParam().faults;
  TempDir logDir;
  const fs::path log = logDir.path() / "faults";
  for (const char* folder : kRuns) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWithFaults(faults, CaseArguments(folder), dir.path(), -1, log.string());
    ExpectCaseResult(folder, outcome, dir.path());
  }
  const bool meant = faults.find(":NO.SUCH") == std::string::npos;
  EXPECT_EQ(meant, fs::exists(log) && !ReadBytes(log).empty()) << "the fault was not reached";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SurvivedFault,
    ::testing::Values(Survived{"no_fault", "fsync:1:EIO:NO.SUCH"},
                      // A short write goes on with the rest and writes no part twice.
                      Survived{"first_write_short", "write:1:short"},
                      Survived{"second_write_short", "write:2:short"},
                      Survived{"every_write_short", "write:*:short"},
                      // An interrupted call is made again.
                      Survived{"write_interrupted", "write:1:EINTR"},
                      Survived{"each_write_interrupted_once",
                               "write:1:EINTR,write:3:EINTR,write:5:EINTR"},
                      Survived{"read_interrupted", "read:1:EINTR"},
                      // A file system without a rename that never replaces (NFS, 9p):
                      // a link and the removal of the old name, or a plain rename where
                      // links are refused too.
                      Survived{"no_rename_noreplace", "renameat2:*:EINVAL"},
                      Survived{"rename_noreplace_unknown", "renameat2:*:ENOSYS"},
                      Survived{"rename_noreplace_unsupported", "renameat2:*:ENOTSUP"},
                      Survived{"no_rename_noreplace_nor_links", "renameat2:*:EINVAL,link:*:EPERM"},
                      // A file system without ACLs, or a new file with none to remove.
                      Survived{"acls_unsupported",
                               "fgetxattr:*:ENOTSUP,fsetxattr:*:ENOTSUP,fremovexattr:*:ENOTSUP"},
                      Survived{"acl_removal_unsupported", "fremovexattr:*:ENOTSUP"},
                      Survived{"no_acl_to_remove", "fremovexattr:*:ENODATA"},
                      // A folder that cannot be synced has nothing of it to lose.
                      Survived{"folder_sync_unsupported", "fsync:*:EINVAL:<dir>"}),
    testing_host::ByLabel());

// An existing NAME.OLD stops the run before anything is renamed, with or
// without the rename that never replaces.
class OldCopyExists : public SyscallFaults, public ::testing::WithParamInterface<Survived> {};

TEST_P(OldCopyExists, StopsTheRunWithNothingLost) {
  for (const char* folder : {"leg-old-exists", "v24-old-exists"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWithFaults(GetParam().faults, CaseArguments(folder), dir.path());
    ExpectCaseResult(folder, outcome, dir.path());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OldCopyExists,
                         ::testing::Values(Survived{"rename_noreplace", "fsync:1:EIO:NO.SUCH"},
                                           Survived{"by_link", "renameat2:*:EINVAL"},
                                           Survived{"by_plain_rename",
                                                    "renameat2:*:EINVAL,link:*:EPERM"}),
                         testing_host::ByLabel());

// Faults that end the run: its status is the error's number, the message
// says so, and the option file is kept, under its name or as NAME.OLD.
struct Fatal {
  const char* label;
  const char* faults;
  int error;
  friend void PrintTo(const Fatal& c, std::ostream* out) { *out << c.faults; }
};

class FatalFault : public SyscallFaults, public ::testing::WithParamInterface<Fatal> {};

TEST_P(FatalFault, EndsTheRunWithItsErrorAndKeepsTheOptionFile) {
  for (const char* folder : kRuns) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    const std::string input = ReadBytes(dir.path() / "MY.CFG");
    Outcome outcome = RunWithFaults(GetParam().faults, CaseArguments(folder), dir.path());

    EXPECT_EQ(GetParam().error, outcome.status) << outcome.out;
    EXPECT_NE(std::string::npos, outcome.out.find(RuntimeError(GetParam().error))) << outcome.out;
    std::map<std::string, std::string> tree = Tree(dir.path());
    EXPECT_TRUE(tree["MY.CFG"] == input || tree["MY.OLD"] == input) << "the option file is lost";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FatalFault,
    ::testing::Values(
        // A write that stores nothing is a disk write error.
        Fatal{"write_stores_nothing", "write:1:zero", 101},
        Fatal{"no_write_stores_anything", "write:*:zero:upgrade.tmp", 101},
        Fatal{"write_no_space", "write:1:ENOSPC", 101}, Fatal{"write_quota", "write:1:EDQUOT", 101},
        Fatal{"write_io_error", "write:1:EIO", 154},
        // The syncs: of the new file, in each pass, and of the folder.
        Fatal{"first_sync", "fsync:1:EIO:upgrade.tmp", 154},
        Fatal{"every_sync", "fsync:*:EIO", 154},
        Fatal{"sync_no_space", "fsync:1:ENOSPC:upgrade.tmp", 101},
        Fatal{"folder_sync", "fsync:1:EIO:<dir>", 154},
        Fatal{"last_folder_sync", "fsync:*:EIO:<dir>", 154},
        // The close of the new file, where a delayed write error shows.
        Fatal{"close_of_new_file", "close:1:EIO:upgrade.tmp", 154},
        Fatal{"close_no_space", "close:*:ENOSPC:upgrade.tmp", 101},
        Fatal{"read_io_error", "read:1:EIO:MY.CFG", 154},
        Fatal{"open_of_new_file", "open:1:EIO:upgrade.tmp", 154},
        Fatal{"fstat_of_new_file", "fstat:*:EIO:upgrade.tmp", 154},
        // Each look at the new file, and at the option file once it is open:
        // none of them is taken for granted. The new file right after its
        // create; the option file as the model of the new one, once read;
        // the option file opened again after its close, for the next read.
        Fatal{"fstat_of_created", "fstat:open+1:EIO:upgrade.tmp", 154},
        Fatal{"fstat_of_model", "fstat:read+1:EIO:MY.CFG", 154},
        Fatal{"fstat_of_reopened", "fstat:close+1:EIO:MY.CFG", 154},
        Fatal{"flags_of_reopened", "fcntl:close+1:EIO:MY.CFG", 154},
        Fatal{"blocking_of_reopened", "fcntl:close+2:EIO:MY.CFG", 154},
        // The new file held open, so that no other file takes its identity.
        Fatal{"dup_of_new_file", "dup:1:EMFILE:upgrade.tmp", 4},
        Fatal{"chmod_of_new_file", "fchmod:*:EIO", 154}, Fatal{"acl_read", "fgetxattr:*:EIO", 154},
        // The renames (of the option file to NAME.OLD, of the new file to
        // its name), and the fallback's links.
        Fatal{"rename", "renameat2:1:EIO:MY.OLD", 154},
        Fatal{"later_rename", "renameat2:1:EIO:upgrade.tmp", 154},
        Fatal{"fallback_link", "renameat2:*:EINVAL,link:1:EIO:MY.OLD", 154},
        Fatal{"fallback_later_link", "renameat2:*:EINVAL,link:1:EIO:upgrade.tmp", 154}),
    testing_host::ByLabel());

// Faults of the option file's first open, after the system opened it, and
// of the open of the folder its name starts from: the open fails with that
// error, and nothing is changed.
class OpenFault : public SyscallFaults, public ::testing::WithParamInterface<Fatal> {};

TEST_P(OpenFault, FailsTheOpenWithItsError) {
  for (const char* folder : kRuns) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWithFaults(GetParam().faults, CaseArguments(folder), dir.path());

    EXPECT_EQ(GetParam().error, outcome.status);
    EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
    EXPECT_EQ(CaseInput(folder), Tree(dir.path()));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenFault,
                         ::testing::Values(Fatal{"fstat", "fstat:open+1:EIO:MY.CFG", 154},
                                           Fatal{"flags", "fcntl:open+1:EIO:MY.CFG", 154},
                                           Fatal{"blocking", "fcntl:open+2:EIO:MY.CFG", 154},
                                           Fatal{"dup", "dup:open+1:EMFILE:MY.CFG", 4},
                                           Fatal{"start_of_walk", "open:1:EIO:.", 154},
                                           Fatal{"start_of_walk_denied", "open:1:EACCES:.", 5}),
                         testing_host::ByLabel());

// A key file that the host cannot look at once it is open is not read: the
// run goes on with the default key macros, as for one that cannot be
// opened, and says nothing of it.
class CompanionFault : public SyscallFaults, public ::testing::WithParamInterface<Survived> {};

TEST_P(CompanionFault, LeavesTheKeyFileUnread) {
  const fs::path without = case_folder::Root() / "leg-v23-dvips";
  LayCase("leg-v23-dvips", dir_.path());
  fs::copy(case_folder::Root() / "leg-v22-companions/in/MY.KEY", dir_.path() / "MY.KEY");
  Outcome outcome = RunWithFaults(GetParam().faults, {"MY"}, dir_.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(ReadBytes(without / "stdout"), outcome.out);
  EXPECT_EQ(ReadBytes(without / "out/MY.CFG"), ReadBytes(dir_.path() / "MY.CFG"));
  // Refused for the failure itself: what the look would have found is
  // unknown, so no reason about the key file is given; the colour file is
  // missing.
  EXPECT_EQ("qm_upgrd: MY.COL: not found; the default colours are used\n", outcome.err);
}

INSTANTIATE_TEST_SUITE_P(Table, CompanionFault,
                         ::testing::Values(Survived{"fstat", "fstat:open+1:EIO:MY.KEY"},
                                           Survived{"flags", "fcntl:open+1:EIO:MY.KEY"},
                                           Survived{"blocking", "fcntl:open+2:EIO:MY.KEY"},
                                           Survived{"measure", "pread:1:EIO:MY.KEY"}),
                         testing_host::ByLabel());

// The same key file read when nothing fails: it does change the new file.
TEST_F(SyscallFaults, TheKeyFileOfCompanionFaultIsReadWithoutAFault) {
  LayCase("leg-v23-dvips", dir_.path());
  fs::copy(case_folder::Root() / "leg-v22-companions/in/MY.KEY", dir_.path() / "MY.KEY");
  Outcome outcome = RunWithFaults("", {"MY"}, dir_.path());
  EXPECT_EQ(0, outcome.status);
  EXPECT_NE(ReadBytes(case_folder::Root() / "leg-v23-dvips/out/MY.CFG"),
            ReadBytes(dir_.path() / "MY.CFG"));
}

// A leftover scratch file that cannot be removed, and a read-only option
// file whose permissions the new file cannot take at its commit: the run
// ends with the error, and the option file is kept, under its name or as
// NAME.OLD.
TEST_F(SyscallFaults, AFailedRemovalOrModeChangeOfTheNewFileEndsTheRun) {
  struct Prepared {
    const char* label;
    bool leftover;
    mode_t mode;
    const char* faults;
  };
  for (const Prepared& c : {Prepared{"leftover", true, 0644, "unlink:1:EIO:upgrade.tmp"},
                            Prepared{"read_only", false, 0400, "fchmod:1:EIO:upgrade.tmp"}}) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    LayCase("v24-full-tex-install", dir.path());
    if (c.leftover) WriteBytes(dir.path() / "upgrade.tmp", "left behind\r\n");
    ASSERT_EQ(0, chmod((dir.path() / "MY.CFG").c_str(), c.mode));
    Outcome outcome = RunWithFaults(c.faults, {"MY"}, dir.path());

    EXPECT_EQ(154, outcome.status);
    EXPECT_EQ(RuntimeError(154), outcome.out.substr(0, 21));
    std::map<std::string, std::string> tree = Tree(dir.path());
    const std::string input = CaseInput("v24-full-tex-install")["MY.CFG"];
    EXPECT_TRUE(tree["MY.CFG"] == input || tree["MY.OLD"] == input) << "the option file is lost";
  }
}

// The runtime-error line names the step that failed: reading the option
// file, closing or committing the new file, committing the folder.
struct Located {
  const char* label;
  const char* folder;
  const char* faults;
  friend void PrintTo(const Located& c, std::ostream* out) { *out << c.faults; }
};

class RuntimeErrorLine : public SyscallFaults, public ::testing::WithParamInterface<Located> {};

TEST_P(RuntimeErrorLine, NamesTheStepThatFailed) {
  LayCase(GetParam().folder, dir_.path());
  Outcome outcome = RunWithFaults(GetParam().faults, {"MY"}, dir_.path());
  EXPECT_EQ(154, outcome.status);
  EXPECT_EQ(ReadBytes(fs::path(QM_FIXTURES) / "runtime-errors" / GetParam().label), outcome.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuntimeErrorLine,
    ::testing::Values(Located{"read", "v24-full-tex-install", "read:1:EIO:MY.CFG"},
                      Located{"close_keyed", "v24-full-tex-install", "close:1:EIO:upgrade.tmp"},
                      Located{"close_legacy", "leg-v23-dvips", "close:1:EIO:upgrade.tmp"},
                      Located{"commit_legacy", "leg-v23-dvips", "fsync:1:EIO"},
                      Located{"commit_folder", "v24-full-tex-install", "fsync:1:EIO:<dir>"}),
    testing_host::ByLabel());

// The calls of the shim's trace, as "FAMILY NAME [OTHER]" lines.
std::vector<std::string> TracedCalls(const std::string& families, const std::string& folder,
                                     const fs::path& dir) {
  TempDir logs;
  const fs::path log = logs.path() / "log";
  Outcome outcome = RunWrapped(WithFaults("", log.string(), {"QM_FAULT_TRACE=" + families}),
                               CaseArguments(folder), dir);
  ExpectCaseResult(folder, outcome, dir);
  std::vector<std::string> calls;
  std::string text = fs::exists(log) ? ReadBytes(log) : "";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (text.compare(start, 5, "call ") == 0)
      calls.push_back(text.substr(start + 5, end - start - 5));
    start = end + 1;
  }
  return calls;
}

// The new file reaches the disk before it takes the option file's name, and
// the folder after the last rename: the syncs and renames come in this
// order, in each pass.
TEST_F(SyscallFaults, TheNewFileIsSyncedBeforeItTakesTheName) {
  using Calls = std::vector<std::string>;
  const Calls keyed = {"renameat2 MY.CFG MY.OLD", "fsync upgrade.tmp",
                       "renameat2 upgrade.tmp MY.CFG", "fsync <dir>"};
  const Calls legacy = {"renameat2 MY.CFG MY.OLD",
                        "fsync upgrade.tmp",
                        "renameat2 upgrade.tmp MY.CFG",
                        "unlink MY.CFG",
                        "fsync upgrade.tmp",
                        "renameat2 upgrade.tmp MY.CFG",
                        "fsync <dir>"};
  for (const auto& [folder, calls] :
       {std::pair{"v24-full-tex-install", keyed}, std::pair{"leg-v23-dvips", legacy},
        std::pair{"leg-v22-companions", legacy}}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    EXPECT_EQ(calls, TracedCalls("fsync,rename,renameat2,link,unlink", folder, dir.path()));
  }
}

// The file -o names is written, put on the disk and closed before the run
// says it is done: each of its calls in that order, as many writes as the
// new file takes.
TEST_F(SyscallFaults, TheFileOfOutputIsSyncedBeforeItIsClosed) {
  LayCase("drv-output-file", dir_.path());
  std::vector<std::string> calls;
  for (const std::string& call : TracedCalls("write,fsync,close", "drv-output-file", dir_.path()))
    if (call.size() > 8 && call.compare(call.size() - 8, 8, " NEW.CFG") == 0) calls.push_back(call);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("write NEW.CFG", calls.front());
  const std::vector<std::string> last = {"fsync NEW.CFG", "close NEW.CFG"};
  ASSERT_LE(last.size(), calls.size());
  EXPECT_EQ(last, std::vector<std::string>(calls.end() - 2, calls.end()));
  for (std::size_t i = 0; i + 2 < calls.size(); ++i) EXPECT_EQ("write NEW.CFG", calls[i]);
}

// A write, sync or close of the file -o names that fails ends the run with
// its error, said once on standard error with the file it is about, and the
// option file unchanged; -v then gives the status in full.
TEST_F(SyscallFaults, AFailedOutputFileEndsTheRunWithItsError) {
  struct Failed {
    const char* faults;
    int status;
    const char* err;
  };
  const std::string full =
      "qm_upgrd: NEW.CFG: disk full, not written; MY.CFG is unchanged\n"
      "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 101)\n";
  const std::string data =
      "qm_upgrd: NEW.CFG: data error, not written; MY.CFG is unchanged\n"
      "qm_upgrd: MY.CFG: version 2.4; not upgraded (status 154)\n";
  const Failed table[] = {
      {"write:1:ENOSPC:NEW.CFG", 101, full.c_str()}, {"write:*:zero:NEW.CFG", 101, full.c_str()},
      {"write:1:EIO:NEW.CFG", 154, data.c_str()},    {"fsync:1:EIO:NEW.CFG", 154, data.c_str()},
      {"fsync:1:ENOSPC:NEW.CFG", 101, full.c_str()}, {"close:1:EIO:NEW.CFG", 154, data.c_str()},
      {"close:1:EDQUOT:NEW.CFG", 101, full.c_str()},
  };
  const std::string input = CaseInput("drv-output-file").at("MY.CFG");
  for (const Failed& row : table) {
    SCOPED_TRACE(row.faults);
    TempDir dir;
    LayCase("drv-output-file", dir.path());
    Outcome outcome = RunWithFaults(row.faults, {"-v", "-o", "NEW.CFG", "MY"}, dir.path());
    EXPECT_EQ(row.status, outcome.status);
    EXPECT_EQ("", outcome.out);
    EXPECT_EQ(row.err, outcome.err);
    EXPECT_EQ(input, ReadBytes(dir.path() / "MY.CFG"));
  }
}

// A folder on -o's way that may not be read is opened only to be passed
// through: the refusal is gone around, and leaves no error behind for the
// looks at the new file that succeed after it.
TEST_F(SyscallFaults, AFolderOpenGoneAroundLeavesNoErrorForTheOutputFile) {
  LayCase("drv-output-file", dir_.path());
  fs::create_directory(dir_.path() / "sub");

  Outcome outcome =
      RunWithFaults("open:1:EACCES:sub", {"-v", "-o", "sub/NEW.CFG", "MY"}, dir_.path());

  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(
      "qm_upgrd: MY.CFG: version 2.4; upgraded to version 2.5 into sub/NEW.CFG; the file is "
      "unchanged\n",
      outcome.err);
  const fs::path expected = case_folder::Named("drv-output-file");
  EXPECT_EQ(case_folder::OutFile(expected, "NEW.CFG"), ReadBytes(dir_.path() / "sub" / "NEW.CFG"));
  EXPECT_EQ(CaseInput("drv-output-file").at("MY.CFG"), ReadBytes(dir_.path() / "MY.CFG"));
}

// A file under another program's lease is opened through its descriptor's
// entry in the process file system, which waits for the lease. Without
// that file system mounted the file is refused as the lease refused it:
// the option file cannot be opened, a companion file counts as missing.
TEST(WithoutProcessFiles, ALeasedFileIsRefusedAsTheLeaseRefusedIt) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "a mount namespace around this build's binary";
  if (!IsRoot()) GTEST_SKIP() << "unmounting /proc in a mount namespace needs root";
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary needs /proc";
  const std::vector<std::string> wrapper = {"/usr/bin/unshare",
                                            "-m",
                                            "--propagation",
                                            "private",
                                            "/bin/sh",
                                            "-c",
                                            "umount -l /proc && exec \"$0\" \"$@\"",
                                            QM_BINARY};
  if (system("/usr/bin/unshare -m --propagation private /bin/sh -c 'umount -l /proc' "
             ">/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace without /proc can be made here";
  // What the companion file gives the new file: without it, the new file
  // is the case's less these lines.
  const std::string colours =
      "[Video]\r\nColors="
      "1F704E0D0A1AFF000717303F4F5E710F1E2F740D1A0A473B701F1F1F4E4E07700E0B0C0D0A1A"
      "FFFF311320026226711770071F4F0A0D7EE780083E5F6F7F1A\r\nShadow=1\r\n";
  const std::string keys =
      "Key0=\\documentstyle[12pt,german]{article}\r\nKey1=\\begin{document}\r\n"
      "Key3=\\section{}\r\nKey4=\\end{document}\r\n";
  const std::string upgraded =
      "qm_upgrd: MY.CFG: legacy, version 2.1 or 2.2; upgraded to version 2.5; the previous file "
      "is MY.OLD\n";
  struct Leased {
    const char* caseFolder;
    const char* file;
    int status;
    std::string err;
    std::string missing;  // the lines of the case's new file the run leaves out
  };
  const Leased table[] = {
      {kSectioned, "MY.CFG", 162,
       "qm_upgrd: MY.CFG: input/output error\n"
       "qm_upgrd: MY.CFG: not opened; not upgraded (status 162)\n",
       ""},
      {kLegacyWithCompanions, "MY.COL", 0, upgraded, colours},
      {kLegacyWithCompanions, "MY.KEY", 0, upgraded, keys},
  };
  signal(SIGIO, SIG_IGN);  // the notice that an open waits
  for (const Leased& row : table) {
    SCOPED_TRACE(row.file);
    TempDir dir;
    LayCase(row.caseFolder, dir.path());
    const fs::path expected = case_folder::Named(row.caseFolder);
    std::map<std::string, std::string> after = case_folder::In(expected);
    if (row.status == 0) {
      after["MY.OLD"] = after.at("MY.CFG");
      after["MY.CFG"] = case_folder::OutFile(expected, "MY.CFG");
      const std::size_t at = after["MY.CFG"].find(row.missing);
      ASSERT_NE(std::string::npos, at);
      after["MY.CFG"].erase(at, row.missing.size());
    }
    const int fd = open((dir.path() / row.file).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_LE(0, fd);
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
      close(fd);
      GTEST_SKIP() << "no lease on this file system: " << std::strerror(errno);
    }

    Outcome outcome = RunWrapped(wrapper, {"-v", "MY"}, dir.path());

    close(fd);
    EXPECT_EQ(row.status, outcome.status);
    EXPECT_EQ(
        row.status == 0 ? case_folder::Stdout(expected) : "Error opening configuration file.\r\n",
        outcome.out);
    EXPECT_EQ(row.err, outcome.err);
    EXPECT_EQ(after, Tree(dir.path()));
  }
}

// With -a each name is upgraded in a process of its own: one that cannot be
// started, or is killed, fails that name alone, says so on standard error
// and ends the run with its status (162, or 128 and the signal's number),
// the names before it upgraded, its own option file as it was.
TEST_F(SyscallFaults, AllFailsTheNameWhoseProcessFailed) {
  struct Apart {
    const char* faults;
    int status;
    const char* err;  // after A's line
  };
  const Apart table[] = {
      {"fork:2:EAGAIN", 162,
       "qm_upgrd: B: no process could be started for it: Resource temporarily unavailable; not "
       "upgraded (status 162)\n"},
      {"open:1:killed:B.CFG", 128 + SIGKILL,
       "qm_upgrd: B: its process was ended by a signal: Killed; its files stand as that process "
       "left them; not upgraded (status 137)\n"},
  };
  const fs::path fixture = case_folder::Named("drv-args-two");
  const std::string before = case_folder::InFile(fixture, "A.CFG");
  const std::string after = case_folder::OutFile(fixture, "A.CFG");
  for (const Apart& row : table) {
    SCOPED_TRACE(row.faults);
    TempDir dir;
    LayCase("drv-args-two", dir.path());
    Outcome outcome = RunWithFaults(row.faults, {"-v", "-a", "A", "B"}, dir.path());
    EXPECT_EQ(row.status, outcome.status);
    EXPECT_EQ(
        std::string(
            "qm_upgrd: A.CFG: version 2.4; upgraded to version 2.5; the previous file is A.OLD\n") +
            row.err,
        outcome.err);
    const Files expected = {{"A.CFG", after}, {"A.OLD", before}, {"B.CFG", before}};
    EXPECT_EQ(expected, Tree(dir.path()));
  }
}

// A run a failure ends says so in one line on standard error: the file the
// failing step works on, the error ("disk full" for a full disk), and the
// step; -v adds its own line after it, with the status.
TEST_F(SyscallFaults, AFailureIsToldOnceWithItsFileAndStep) {
  struct Told {
    const char* folder;
    const char* faults;
    int status;
    const char* line;
    const char* was = nullptr;  // what -v says the file was, when not its layout
  };
  const Told table[] = {
      {kSectioned, "write:1:ENOSPC:upgrade.tmp", 101,
       "upgrade.tmp: disk full, while putting it on the disk"},
      {kSectioned, "write:1:EDQUOT:upgrade.tmp", 101,
       "upgrade.tmp: disk full, while putting it on the disk"},
      {kSectioned, "fsync:1:EIO:upgrade.tmp", 154,
       "upgrade.tmp: data error, while putting it on the disk"},
      {kSectioned, "close:*:EIO:upgrade.tmp", 154, "upgrade.tmp: data error, while closing it"},
      {kSectioned, "read:1:EIO:MY.CFG", 154, "MY.CFG: data error, while reading it", "not opened"},
      {kSectioned, "renameat2:1:EIO", 154, "MY.CFG: data error, while keeping it as MY.OLD"},
      {kSectioned, "renameat2:2:EIO", 154,
       "upgrade.tmp: data error, while giving it the option file's name"},
      {kSectioned, "fsync:*:EIO:<dir>", 154,
       ".: data error, while putting its renames on the disk"},
      {"leg-v23-dvips", "close:1:EIO:MY.CFG", 154, "MY.CFG: data error, while closing it",
       "legacy, version 2.3"},
      {"leg-v22-companions", "read:1:EIO:MY.COL", 154, "MY.COL: data error, while reading it"},
      {"leg-v22-companions", "close:1:EIO:MY.COL", 154, "MY.COL: data error, while closing it"},
      {"leg-v22-companions", "close:1:EIO:MY.KEY", 154, "MY.KEY: data error, while closing it"},
      {"leg-v22-companions", "unlink:*:EIO", 154,
       "MY.CFG: data error, while deleting the version 2.4 text"},
  };
  for (const Told& row : table) {
    SCOPED_TRACE(std::string(row.folder) + " " + row.faults);
    std::string was =
        row.folder == std::string(kSectioned) ? "version 2.4" : "legacy, version 2.1 or 2.2";
    if (row.was != nullptr) was = row.was;
    const std::string line = std::string("qm_upgrd: ") + row.line + "\n";
    for (bool verbose : {false, true}) {
      TempDir dir;
      LayCase(row.folder, dir.path());
      std::vector<std::string> args = {"MY"};
      if (verbose) args.insert(args.begin(), "-v");
      Outcome outcome = RunWithFaults(row.faults, args, dir.path());
      EXPECT_EQ(row.status, outcome.status);
      EXPECT_EQ(verbose ? line + "qm_upgrd: MY.CFG: " + was + "; not upgraded (status " +
                              std::to_string(row.status) + ")\n"
                        : line,
                outcome.err);
    }
  }
}

// A keyboard break that reaches the process of one name ends the whole
// run at once (255): the names after it are not upgraded.
TEST_F(SyscallFaults, ABreakInOneNamesProcessEndsTheWholeRun) {
  const fs::path fixture = case_folder::Named("drv-args-two");
  const std::string before = case_folder::InFile(fixture, "A.CFG");
  LayCase("drv-args-two", dir_.path());
  Outcome outcome = RunWithFaults("open:1:interrupted:A.CFG", {"-a", "A", "B"}, dir_.path());
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("", outcome.out);
  EXPECT_EQ("", outcome.err);
  EXPECT_EQ((Files{{"A.CFG", before}, {"B.CFG", before}}), Tree(dir_.path()));
}

// Every handle of a folder the run opens is closed by its end, in every
// kind of run and when it stops early.
TEST_F(SyscallFaults, NoFolderIsLeftOpen) {
  for (const char* folder : {"leg-v22-companions", "v24-full-tex-install", "leg-v23-dvips",
                             "leg-old-exists", "drv-already-v25", "drv-name-other-case"}) {
    SCOPED_TRACE(folder);
    TempDir dir, logs;
    LayCase(folder, dir.path());
    const fs::path log = logs.path() / "log";
    Outcome outcome =
        RunWithFaults("fsync:1:EIO:NO.SUCH", CaseArguments(folder), dir.path(), -1, log.string());
    ExpectCaseResult(folder, outcome, dir.path());
    EXPECT_EQ("", ReadBytes(log));
  }
}

// Too many open files, the system's or the process's, is error 4.
TEST_F(SyscallFaults, TooManyOpenFilesGives4) {
  for (const char* error : {"EMFILE", "ENFILE"}) {
    SCOPED_TRACE(error);
    TempDir dir;
    LayCase("v24-full-tex-install", dir.path());
    Outcome outcome =
        RunWithFaults(std::string("open:1:") + error + ":upgrade.tmp", {"MY"}, dir.path());
    EXPECT_EQ(4, outcome.status);
    EXPECT_EQ(RuntimeError(4), outcome.out.substr(0, 21));
    std::map<std::string, std::string> tree = Tree(dir.path());
    tree.erase("upgrade.tmp");
    EXPECT_EQ(CaseInput("v24-full-tex-install"), tree);

    TempDir first;
    LayCase("v24-full-tex-install", first.path());
    outcome = RunWithFaults(std::string("open:1:") + error + ":MY.CFG", {"MY"}, first.path());
    EXPECT_EQ(4, outcome.status);
    EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);
  }
}

// A drive that is not there, or has no medium, is "drive not ready": when
// the option file is opened, and when it is read.
TEST_F(SyscallFaults, ADeviceThatIsNotThereGives152) {
  for (const char* error : {"ENXIO", "ENODEV", "ENOMEDIUM"}) {
    SCOPED_TRACE(error);
    TempDir opened;
    LayCase("v24-full-tex-install", opened.path());
    Outcome outcome =
        RunWithFaults(std::string("open:1:") + error + ":MY.CFG", {"MY"}, opened.path());
    EXPECT_EQ(152, outcome.status);
    EXPECT_EQ("Error opening configuration file.\r\n", outcome.out);

    TempDir read;
    LayCase("v24-full-tex-install", read.path());
    outcome = RunWithFaults(std::string("read:1:") + error + ":MY.CFG", {"MY"}, read.path());
    EXPECT_EQ(152, outcome.status);
    EXPECT_EQ(RuntimeError(152), outcome.out.substr(0, 21));
    EXPECT_EQ(CaseInput("v24-full-tex-install"), Tree(read.path()));
  }
}

// The fallback's link is made and the old name cannot be removed: the
// second name goes again, so that the file is not left under both.
TEST_F(SyscallFaults, AFallbackThatCannotRemoveTheOldNameRemovesTheNewOne) {
  Outcome outcome = RunCase("v24-full-tex-install", "renameat2:*:EINVAL,unlink:1:EIO:MY.CFG");

  EXPECT_EQ(154, outcome.status);
  EXPECT_EQ(RuntimeError(154), outcome.out.substr(0, 21));
  std::map<std::string, std::string> tree = Tree(dir_.path());
  EXPECT_EQ(0u, tree.count("MY.OLD"));
  EXPECT_EQ(CaseInput("v24-full-tex-install")["MY.CFG"], tree["MY.CFG"]);
}

// A failed link that is not a refusal of links is the run's error, with
// nothing renamed.
TEST_F(SyscallFaults, AFallbackWhoseLinkFailsRenamesNothing) {
  Outcome outcome = RunCase("v24-full-tex-install", "renameat2:*:EINVAL,link:*:EIO");

  EXPECT_EQ(154, outcome.status);
  std::map<std::string, std::string> tree = Tree(dir_.path());
  tree.erase("upgrade.tmp");
  EXPECT_EQ(CaseInput("v24-full-tex-install"), tree);
}

// The legacy file's intermediate sectioned file is removed at the end: a
// failure there is the run's error, not a success.
TEST_F(SyscallFaults, AFailedRemovalGivesItsError) {
  const std::string input = CaseInput("leg-v23-dvips")["MY.CFG"];
  Outcome outcome = RunCase("leg-v23-dvips", "unlink:*:EIO");

  EXPECT_EQ(154, outcome.status);
  EXPECT_NE(std::string::npos, outcome.out.find(RuntimeError(154))) << outcome.out;
  EXPECT_EQ(input, Tree(dir_.path())["MY.OLD"]);
}

// A leftover scratch file is emptied or replaced: either way a failure
// there never leaves its old bytes in the new option file.
TEST_F(SyscallFaults, ALeftoverThatCannotBeEmptiedNeverReachesTheNewFile) {
  LayCase("v24-full-tex-install", dir_.path());
  WriteBytes(dir_.path() / "upgrade.tmp", std::string(8000, 'L'));
  Outcome outcome = RunWithFaults("ftruncate:*:EIO", {"MY"}, dir_.path());

  std::map<std::string, std::string> tree = Tree(dir_.path());
  if (outcome.status == 0) {
    tree.erase("upgrade.tmp");
    EXPECT_EQ(Tree(case_folder::Named("v24-full-tex-install") / "out"), tree);
  } else {
    EXPECT_EQ(154, outcome.status);
    EXPECT_EQ(CaseInput("v24-full-tex-install")["MY.CFG"], tree["MY.CFG"]);
    EXPECT_EQ(0u, tree.count("MY.OLD"));
  }
}

// The option file has an ACL, or the folder a default ACL that a new file
// takes: giving or removing it fails, and the run ends with that error.
TEST_F(SyscallFaults, AFailedAclCallGivesItsError) {
  if (!HasCommand("setfacl")) GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  LayCase("v24-full-tex-install", dir_.path());
  const std::string cfg = (dir_.path() / "MY.CFG").string();
  if (system(("setfacl -m u:4321:r " + cfg + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this file system has no ACLs";
  Outcome outcome = RunWithFaults("fsetxattr:*:EIO", {"MY"}, dir_.path());
  EXPECT_EQ(154, outcome.status);
  EXPECT_EQ(RuntimeError(154), outcome.out.substr(0, 21));
  EXPECT_EQ(CaseInput("v24-full-tex-install")["MY.CFG"], ReadBytes(cfg));

  TempDir folder;
  LayCase("v24-full-tex-install", folder.path());
  ASSERT_EQ(0, system(("setfacl -d -m u:4321:rwx " + folder.path().string()).c_str()));
  outcome = RunWithFaults("fremovexattr:*:EIO", {"MY"}, folder.path());
  EXPECT_EQ(154, outcome.status);
  EXPECT_EQ(RuntimeError(154), outcome.out.substr(0, 21));
  EXPECT_EQ(CaseInput("v24-full-tex-install")["MY.CFG"], ReadBytes(folder.path() / "MY.CFG"));
}

// Root gives the new file the option file's owner: a failure there is the
// run's error.
TEST_F(SyscallFaults, AFailedChangeOfOwnerGivesItsError) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  // The first change only, or every one: a failure that is not a refusal
  // is not taken for one.
  for (const char* faults : {"fchown:1:EIO", "fchown:*:EIO"}) {
    SCOPED_TRACE(faults);
    TempDir dir;
    LayCase("v24-full-tex-install", dir.path());
    ASSERT_EQ(0, chown((dir.path() / "MY.CFG").c_str(), kNobody, kNobody));
    Outcome outcome = RunWithFaults(faults, {"MY"}, dir.path());

    EXPECT_EQ(154, outcome.status);
    EXPECT_EQ(RuntimeError(154), outcome.out.substr(0, 21));
    std::map<std::string, std::string> tree = Tree(dir.path());
    tree.erase("upgrade.tmp");
    EXPECT_EQ(CaseInput("v24-full-tex-install"), tree);
  }
}

// A change of owner the system refuses leaves the new file the running
// user's, who can still read it: the option file's permissions with the
// owner's read bit added, never none at all.
TEST_F(SyscallFaults, ARefusedChangeOfOwnerLeavesTheNewFileReadable) {
  if (!IsRoot()) GTEST_SKIP() << "a file of another user's beside root's new one needs root";
  const std::pair<mode_t, mode_t> table[] = {{0000, 0400}, {0200, 0600}, {0044, 0444}};
  for (const auto& [mode, made] : table) {
    SCOPED_TRACE(mode);
    TempDir dir;
    LayCase("v24-full-tex-install", dir.path());
    ASSERT_EQ(0, chown((dir.path() / "MY.CFG").c_str(), kNobody, kNobody));
    ASSERT_EQ(0, chmod((dir.path() / "MY.CFG").c_str(), mode));
    Outcome outcome = RunWithFaults("fchown:*:EPERM", {"MY"}, dir.path());

    ExpectCaseResult("v24-full-tex-install", outcome, dir.path());
    EXPECT_EQ(made, ModeOf(dir.path() / "MY.CFG"));
    EXPECT_EQ(mode, ModeOf(dir.path() / "MY.OLD"));
  }
}

// A failure while the scratch file is made ready leaves it, if at all, no
// wider than its owner's: it was never meant for anyone else before it
// took the option file's permissions.
TEST_F(SyscallFaults, AFailedCreateLeavesNoScratchFileWiderThan0600) {
  std::vector<std::string> faults = {"fstat:*:EIO:upgrade.tmp", "fchmod:*:EIO", "fgetxattr:*:EIO",
                                     "fremovexattr:*:EIO", "fsetxattr:*:EIO"};
  if (IsRoot()) faults.push_back("fchown:*:EIO");
  // The run's own modes, not narrowed by a mask.
  struct NoMask {
    mode_t saved = umask(0);
    ~NoMask() { umask(saved); }
  } noMask;
  for (const std::string& fault : faults) {
    SCOPED_TRACE(fault);
    TempDir dir;
    LayCase("v24-full-tex-install", dir.path());
    const fs::path cfg = dir.path() / "MY.CFG";
    ASSERT_EQ(0, chmod(cfg.c_str(), 0666));
    if (IsRoot()) {
      ASSERT_EQ(0, chown(cfg.c_str(), kNobody, kNobody));
    }
    Outcome outcome = RunWithFaults(fault, {"MY"}, dir.path());

    const fs::path scratch = dir.path() / "upgrade.tmp";
    if (outcome.status != 0 && fs::exists(scratch)) {
      EXPECT_EQ(0u, ModeOf(scratch) & ~mode_t(0600)) << std::oct << ModeOf(scratch);
    }
  }
}

// A file system without a rename that never replaces and without stable
// inode numbers (some FUSE file systems): a new hard link shows a number of
// its own. The run's file is not taken for a planted one there: the link
// goes, and the file is renamed once its new name is known to be free.
TEST_F(SyscallFaults, WithoutStableInodeNumbersTheRenamesStillSucceed) {
  for (const char* folder : {"v24-full-tex-install", "leg-v22-companions"}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome =
        RunWithFaults("renameat2:*:EINVAL,link:*:fresh-ino", CaseArguments(folder), dir.path());
    ExpectCaseResult(folder, outcome, dir.path());
  }
}

// A low limit of open files: enough for the standard ones, the folder, the
// two files open at once at most, and each file the host holds so that no
// other file can take its identity (the option file and every scratch file
// made), and no more. Every other handle of a folder is closed once used,
// so the run gets through.
TEST_F(OwnFiles, ALowLimitOfOpenFilesStillUpgrades) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary opens files of its own";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  struct Limited {
    const char* folder;
    const char* limit;
  };
  for (Limited run :
       {Limited{kSectioned, "--nofile=8"}, Limited{kLegacyWithCompanions, "--nofile=9"},
        Limited{"leg-old-exists", "--nofile=8"}}) {
    const char* folder = run.folder;
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    Outcome outcome = RunWrapped(WithStandardDescriptorsOnly({"/usr/bin/prlimit", run.limit}),
                                 CaseArguments(folder), dir.path());
    ExpectCaseResult(folder, outcome, dir.path());
  }
}

// Too few: the run stops with 4, too many open files, and loses nothing.
TEST_F(OwnFiles, TooManyOpenFilesGives4) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary opens files of its own";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  for (const char* folder : {kSectioned, kLegacyWithCompanions}) {
    SCOPED_TRACE(folder);
    TempDir dir;
    LayCase(folder, dir.path());
    // Room for the standard descriptors and one more, which the loader
    // needs to start the binary.
    Outcome outcome = RunWrapped(WithStandardDescriptorsOnly({"/usr/bin/prlimit", "--nofile=4"}),
                                 CaseArguments(folder), dir.path());
    EXPECT_EQ(4, outcome.status);
    EXPECT_TRUE(outcome.out == "Error opening configuration file.\r\n" ||
                outcome.out.find("Runtime error 004 at ") != std::string::npos)
        << outcome.out;
    std::map<std::string, std::string> tree = Tree(dir.path());
    tree.erase("upgrade.tmp");
    EXPECT_EQ(case_folder::In(case_folder::Named(folder)), tree);
  }
}

// A "[Formats]" section larger than the memory the process may have: the
// run ends with runtime error 203, and the option file is kept.
TEST_F(OwnFiles, FormatsLargerThanTheMemoryAllowedGive203) {
  if (QM_SANITIZED) GTEST_SKIP() << "a sanitized binary reserves more memory than any limit";
  if (!HasCommand("prlimit")) GTEST_SKIP() << "prlimit is missing (util-linux)";
  std::string input = "[Quillmar V2.4]\r\n[Formats]\r\n";
  char line[64];
  for (int i = 0; i < 400000; ++i) {
    std::snprintf(line, sizeof line, "Format TeX ~v~ariant %06d=tex%05d.fmt\r\n", i, i % 100000);
    input += line;
  }
  input += "0\r\nD:\\TEX\\FORMATS\r\n";
  // The run is stopped by the harness's own bound on its files, if not by
  // the memory limit first: the files may grow to that.
  QM_SKIP_UNLESS_FILES_MAY_HOLD(testing_host::kReadBackBytes);
  TempDir dir;
  WriteBytes(dir.path() / "MY.CFG", input);

  Outcome outcome =
      RunWrapped({"/usr/bin/prlimit", "--as=16777216", QM_BINARY}, {"MY"}, dir.path());

  EXPECT_EQ(203, outcome.status);
  EXPECT_EQ("Runtime error 203 at ", outcome.out.substr(0, 21));
  std::map<std::string, std::string> tree = Tree(dir.path());
  tree.erase("upgrade.tmp");
  EXPECT_EQ(1u, tree.size());
  EXPECT_TRUE(tree["MY.CFG"] == input) << "the option file is changed";
}

// A file-size limit below the new file's size fails the write as a full
// disk does, with runtime error 101, instead of ending the process with
// SIGXFSZ; the option file is kept.
TEST_F(Planted, AFileSizeLimitIsAFullDisk) {
  TempDir dir;
  const std::string input = testing_host::LongSectioned(64 * 1024);
  WriteBytes(dir.path() / "MY.CFG", input);
  Outcome run = RunBinary("/usr/bin/prlimit", {"--fsize=16384", QM_BINARY, "MY"}, dir.path());
  EXPECT_EQ(101, run.status);
  EXPECT_EQ(0u, run.out.find("Runtime error 101 at ")) << run.out;
  // Under its own name or, when the limit was reached after it was kept,
  // as MY.OLD; what reached the scratch file is not fixed.
  std::map<std::string, std::string> tree = Tree(dir.path());
  tree.erase("upgrade.tmp");
  EXPECT_TRUE(tree == (std::map<std::string, std::string>{{"MY.CFG", input}}) ||
              tree == (std::map<std::string, std::string>{{"MY.OLD", input}}));
}

// A sparse option file of 100 GiB is not read to its end: past the most a
// DOS file holds the run stops with runtime error 101, nothing renamed.
TEST_F(Planted, AnOptionFileLargerThanDosHoldsStopsTheRun) {
  TempDir dir, elsewhere;
  // Reached through a link, as the check of a run's files skips it.
  const fs::path cfg = elsewhere.path() / "LARGE.CFG";
  fs::create_symlink(cfg, dir.path() / "MY.CFG");
  WriteBytes(cfg, "[Quillmar V2.4]\r\n[Tools]\r\n");
  // Under a smaller file-size limit of the suite's own, root lifts it for
  // this file; another user cannot.
  struct rlimit was;
  getrlimit(RLIMIT_FSIZE, &was);
  struct rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
  bool lifted = was.rlim_cur == RLIM_INFINITY || setrlimit(RLIMIT_FSIZE, &none) == 0;
  auto ignored = std::signal(SIGXFSZ, SIG_IGN);
  int made = lifted ? truncate(cfg.c_str(), off_t(100) << 30) : -1;
  std::signal(SIGXFSZ, ignored);
  setrlimit(RLIMIT_FSIZE, &was);
  if (made != 0) GTEST_SKIP() << "no sparse file of 100 GiB here";
  Outcome run = RunBinary(QM_BINARY, {"MY"}, dir.path());
  EXPECT_EQ(101, run.status) << run.stopped;
  EXPECT_EQ(0u, run.out.find("Runtime error 101 at ")) << run.out;
  EXPECT_FALSE(fs::exists(dir.path() / "MY.OLD"));
  EXPECT_EQ(std::uintmax_t(100) << 30, fs::file_size(cfg));
}

}  // namespace
}  // namespace e2e
