// SPDX-License-Identifier: MIT
// The one reader of case folders lays out what a case gives, and its check
// finds each way a run can differ from its case, on each host, and lets
// pass what a host may do differently.
#include "support/case_folder.h"

#include <gtest/gtest.h>

#include "e2e/run_binary.h"

namespace e2e {
namespace {

using namespace case_folder;

// A case folder: MY.CFG laid out in in/ (and the folder "sub"), the run
// must leave MY.CFG and MY.OLD and print one line.
class ACase : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder() / "in" / "sub");
    fs::create_directories(folder() / "out" / "sub");
    WriteBytes(folder() / "in" / "MY.CFG", "old\r\n");
    WriteBytes(folder() / "out" / "MY.CFG", "new\r\n");
    WriteBytes(folder() / "out" / "MY.OLD", "old\r\n");
    WriteBytes(folder() / "out" / "sub" / "X.TXT", "x\r\n");
    WriteBytes(folder() / "stdout", "a line\r\n");
    WriteBytes(folder() / "status", "0\n");
  }
  fs::path folder() const { return dir_.path() / "case"; }
  // What the case asks for.
  static Result Passing() {
    return {{{"MY.CFG", "new\r\n"}, {"MY.OLD", "old\r\n"}, {"sub/X.TXT", "x\r\n"}},
            "a line\r\n",
            0,
            {}};
  }
  std::vector<std::string> CheckOn(const std::string& host, const Result& result) {
    return Check(folder(), result, host);
  }

 private:
  TempDir dir_;
};

// What the case gives a run: its in/ with its subfolders, its arguments one
// a line (or as a DOS command tail), and what it asks for.
TEST_F(ACase, GivesItsFilesArgumentsAndExpectations) {
  TempDir dir;
  Lay(folder(), dir.path());
  EXPECT_EQ((Files{{"MY.CFG", "old\r\n"}}), Tree(dir.path()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "sub"));
  EXPECT_EQ(Tree(dir.path()), In(folder()));
  EXPECT_EQ("old\r\n", InFile(folder(), "MY.CFG"));
  EXPECT_EQ("new\r\n", OutFile(folder(), "MY.CFG"));
  EXPECT_EQ(std::vector<std::string>{}, Arguments(folder()));
  EXPECT_EQ("", CommandTail(folder()));
  WriteBytes(folder() / "args", "MY\n-n\n");
  EXPECT_EQ((std::vector<std::string>{"MY", "-n"}), Arguments(folder()));
  EXPECT_EQ(" MY -n", CommandTail(folder()));
  WriteBytes(folder() / "args", "a b\n\nlast");
  EXPECT_EQ((std::vector<std::string>{"a b", "", "last"}), Arguments(folder()));
  EXPECT_EQ(0, Status(folder()));
  EXPECT_EQ("a line\r\n", Stdout(folder()));
  fs::remove(folder() / "stdout");
  EXPECT_EQ("", Stdout(folder()));
  EXPECT_FALSE(OnSomeHostsOnly(folder()));
  WriteBytes(folder() / "hosts", "linux\n");
  EXPECT_TRUE(OnSomeHostsOnly(folder()));
}

TEST_F(ACase, PassesTheRunItAsksFor) {
  EXPECT_EQ(std::vector<std::string>{}, CheckOn("linux", Passing()));
  EXPECT_EQ(std::vector<std::string>{}, CheckOn("dos", Passing()));
}

TEST_F(ACase, FindsEachWayARunDiffers) {
  struct Change {
    const char* label;
    void (*make)(Result*);
    const char* problem;  // the start of the one problem found
  };
  const Change changes[] = {
      {"status", [](Result* r) { r->status = 2; }, "exit status: expected 0, found 2"},
      {"no status", [](Result* r) { r->status.reset(); }, "exit status: expected 0, found none"},
      {"output", [](Result* r) { r->out = "a line\n"; }, "standard output differs from byte 6"},
      {"bytes", [](Result* r) { r->tree["MY.CFG"] = "new\n"; }, "in MY.CFG differs"},
      {"missing", [](Result* r) { r->tree.erase("MY.OLD"); }, "MY.OLD is missing"},
      {"extra", [](Result* r) { r->tree["upgrade.tmp"] = ""; }, "upgrade.tmp should not exist"},
      {"case", [](Result* r) { r->tree["my.old"] = r->tree["MY.OLD"], r->tree.erase("MY.OLD"); },
       "MY.OLD is missing"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    Result result = Passing();
    change.make(&result);
    std::vector<std::string> problems = CheckOn("linux", result);
    ASSERT_EQ(change.label == std::string("case") ? 2u : 1u, problems.size());
    EXPECT_EQ(0u, problems[0].rfind(change.problem, 0)) << problems[0];
  }
}

// DOS compares names ignoring case, but creates them in upper case: a name
// in lower case must have been laid out so.
TEST_F(ACase, OnDosANameMayDifferInCaseButIsCreatedInUpperCase) {
  Result result = Passing();
  result.tree.erase("sub/X.TXT");
  result.tree["sub/X.TXT"] = "x\r\n";  // "sub" was laid out so by in/
  result.tree["my.old"] = result.tree["MY.OLD"];
  result.tree.erase("MY.OLD");

  EXPECT_EQ((std::vector<std::string>{"my.old is not in upper case"}), CheckOn("dos", result));
  result.tree["MY.OLD"] = result.tree["my.old"];
  result.tree.erase("my.old");
  EXPECT_EQ(std::vector<std::string>{}, CheckOn("dos", result));
}

TEST_F(ACase, AnyAndPrefixAskOnlyForAFileAndTheStartOfTheOutput) {
  WriteBytes(folder() / "out" / "upgrade.tmp.any", "");
  fs::remove(folder() / "stdout");
  WriteBytes(folder() / "stdout.prefix", "a l");
  Result result = Passing();
  EXPECT_EQ((std::vector<std::string>{"upgrade.tmp should exist"}), CheckOn("linux", result));
  result.tree["upgrade.tmp"] = "whatever";
  EXPECT_EQ(std::vector<std::string>{}, CheckOn("linux", result));
  result.out = "a b";
  ASSERT_EQ(1u, CheckOn("linux", result).size());
  EXPECT_EQ(0u, CheckOn("linux", result)[0].rfind("the start of standard output differs", 0));
}

TEST_F(ACase, RunsOnTheHostsItNamesAndWhereDosCanTypeItsArguments) {
  EXPECT_EQ("", WhyNotOn(folder(), "dos"));
  WriteBytes(folder() / "hosts", "linux windows\nDOS differs here\n");
  EXPECT_EQ("", WhyNotOn(folder(), "windows"));
  EXPECT_EQ("only on linux windows: DOS differs here", WhyNotOn(folder(), "dos"));
  fs::remove(folder() / "hosts");
  struct Args {
    std::string lines;
    std::string why;  // on DOS
  };
  const Args table[] = {
      {"MY\nX\n", ""},
      {"\n", "an empty argument, which a DOS command line cannot hold"},
      {"a b\n", "a blank or a tab inside an argument, which a DOS command line cannot hold"},
      {"a%\n", "one of | < > % in an argument, which a DOS batch line takes for itself"},
      {std::string(126, 'x') + "\n", "a command tail of 127 bytes, over the 126 of DOS"},
  };
  for (const Args& args : table) {
    WriteBytes(folder() / "args", args.lines);
    EXPECT_EQ(args.why, WhyNotOn(folder(), "dos")) << args.lines;
    EXPECT_EQ("", WhyNotOn(folder(), "linux"));
  }
}

// The WebAssembly module takes the DOS command tail, but from no batch line,
// and holds one folder without subfolders.
TEST_F(ACase, RunsInTheWebModuleWithADosTailInOneFolder) {
  EXPECT_EQ("a folder in in/, and the web page's folder has none", WhyNotOn(folder(), "web"));
  fs::remove_all(folder() / "in" / "sub");
  EXPECT_EQ("a folder in out/, and the web page's folder has none", WhyNotOn(folder(), "web"));
  fs::remove_all(folder() / "out" / "sub");
  EXPECT_EQ("", WhyNotOn(folder(), "web"));
  WriteBytes(folder() / "args", "a%|\n");
  EXPECT_EQ("", WhyNotOn(folder(), "web"));
  WriteBytes(folder() / "args", "a b\n");
  EXPECT_EQ("a blank or a tab inside an argument, which a DOS command line cannot hold",
            WhyNotOn(folder(), "web"));
  fs::remove(folder() / "args");
  WriteBytes(folder() / "hosts", "linux dos\n");
  EXPECT_EQ("only on linux dos: ", WhyNotOn(folder(), "web").substr(0, 19));
  WriteBytes(folder() / "hosts", "dos web\n");
  EXPECT_EQ("", WhyNotOn(folder(), "web"));
  // A case of the command tail's hosts alone types blanks as they stand.
  WriteBytes(folder() / "args", " a  b\n");
  EXPECT_EQ("", WhyNotOn(folder(), "web"));
  EXPECT_EQ("", WhyNotOn(folder(), "dos"));
  WriteBytes(folder() / "hosts", "dos web linux\n");
  EXPECT_EQ("a blank or a tab inside an argument, which a DOS command line cannot hold",
            WhyNotOn(folder(), "dos"));
}

TEST_F(ACase, AGenerateScriptWritesItsFilesInACopy) {
  WriteBytes(folder() / "generate", "printf 'big\\r\\n' >out/BIG.TXT\n");
  TempDir work;
  const fs::path prepared = Prepared(folder(), work.path());
  EXPECT_TRUE(Generates(folder()));
  EXPECT_EQ(work.path() / "case", prepared);
  EXPECT_EQ("big\r\n", ReadBytes(prepared / "out" / "BIG.TXT"));
  EXPECT_FALSE(fs::exists(folder() / "out" / "BIG.TXT"));
  WriteBytes(folder() / "generate", "exit 1\n");
  EXPECT_THROW(Prepared(folder(), work.path()), std::runtime_error);
}

// The differential test: the other host's run against the Linux build's.
TEST(Compare, AllowsCaseSlashesAndACutScratchFileAndNothingElse) {
  const Result onLinux{
      {{"sub/my.OLD", "old"}, {"sub/upgrade.tmp", "abcdef"}}, "sub/my.CFG is not ...\r\n", 2, {}};
  Result other{
      {{"SUB/MY.OLD", "old"}, {"SUB/UPGRADE.TMP", "abc"}}, "sub\\my.CFG is not ...\r\n", 2, {}};
  int cut = 0;
  EXPECT_EQ(std::vector<std::string>{}, Compare(onLinux, other, &cut));
  EXPECT_EQ(1, cut);
  other.tree["SUB/UPGRADE.TMP"] = "abX";
  other.out = "sub/my.CFG is not ...\r\n";
  other.status = 5;
  EXPECT_EQ(3u, Compare(onLinux, other, &cut).size());
}

}  // namespace
}  // namespace e2e
