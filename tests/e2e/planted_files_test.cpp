// SPDX-License-Identifier: MIT
// Ownership and rights against what another user plants beside or above the
// option file, and how the process is started: companion files that are
// links, hard links, another user's or another spelling, files another
// member of a shared folder renamed to them, an ACL that keeps a reader out,
// leases never let go, the owner's own on an overlay, links in the path
// above root's folder or the file -o names, entries the dry run must see as
// the real run does, capabilities, a set-user-ID start and files without
// end turn no run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/linux_ground.h"
#include "e2e/linux_runs.h"
#include "e2e/run_binary.h"
#include "support/made_users.h"

namespace e2e {
namespace {

const std::string kSectionedFile = "[Quillmar V2.4]\r\n[Mouse]\r\n8\r\n0\r\n";
const std::string kSecret = "secret line\r\n";

// What a legacy run without a colour file says, NAME.COL beside the key
// file `name` missing, and the key file refused for `why`.
std::string KeyNotRead(const std::string& name, const std::string& why) {
  const std::string colours = name.substr(0, name.size() - 3) + "COL";
  return "qm_upgrd: " + colours + ": not found; the default colours are used\n" +
         "qm_upgrd: " + name + ": " + why + ", not read; the default key macros are used\n";
}

// A plain key file of the option file's owner beside it is read as ever.
TEST_F(Planted, ALegitimateCompanionFileIsStillRead) {
  TempDir dir;
  LayCase("leg-v22-companions", dir.path());
  Outcome run = RunBinary(QM_BINARY, {"MY"}, dir.path());
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(Expected("leg-v22-companions", "stdout"), run.out);
  EXPECT_EQ(Expected("leg-v22-companions", "out/MY.CFG"), ReadBytes(dir.path() / "MY.CFG"));
  EXPECT_EQ("", run.err);
}

// A key file linked to /proc/self/pagemap (a plain file of size 0 with
// terabytes behind it) is a link, not read: the run neither reads for ever
// nor has renamed the option file away meanwhile.
TEST_F(Planted, AKeyFileLinkedToAFileWithoutEndIsNotRead) {
  TempDir dir;
  LayCase(kLegacy, dir.path());
  fs::create_symlink("/proc/self/pagemap", dir.path() / "MY.KEY");
  Outcome run = RunBinary(QM_BINARY, {"MY"}, dir.path());
  EXPECT_EQ(0, run.status) << run.stopped;
  EXPECT_EQ(Expected(kLegacy, "stdout"), run.out);
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(dir.path() / "MY.CFG"));
  EXPECT_EQ(KeyNotRead("MY.KEY", "a symbolic link"), run.err);
}

// Another user's entry at NAME.OLD that opens as no file (a link to nothing,
// a socket) stops the real run at its rename: the dry run ends the same way,
// and leaves the folder as it was; both name the entry in the way.
TEST_F(Planted, TheDryRunFindsWhatNoOpenFindsAtTheKeptName) {
  const std::vector<std::string> kinds = {"link to nothing", "socket"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    Outcome runs[2];
    for (int dry : {0, 1}) {
      TempDir dir;
      WriteBytes(dir.path() / "MY.CFG", kSectionedFile);
      const fs::path old = dir.path() / "MY.OLD";
      if (kind == "socket") {
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_LE(0, s);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(old.string().size(), sizeof address.sun_path);
        old.string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(0, bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        close(s);
      } else {
        fs::create_symlink(dir.path() / "nothing", old);
      }
      const std::map<std::string, std::string> laid = Tree(dir.path());
      runs[dry] = RunBinary(
          QM_BINARY, dry ? std::vector<std::string>{"-n", "MY"} : std::vector<std::string>{"MY"},
          dir.path());
      if (dry) {
        EXPECT_EQ(laid, Tree(dir.path()));
      }
    }
    EXPECT_EQ(5, runs[0].status);
    EXPECT_EQ(runs[0].status, runs[1].status);
    EXPECT_EQ(runs[0].out, runs[1].out);
    for (const Outcome& run : runs)
      EXPECT_EQ(
          "qm_upgrd: MY.OLD: already there, from an earlier upgrade; MY.CFG is unchanged: "
          "rename or delete MY.OLD and run again\n",
          run.err);
  }
}

// Users made for the tests and removed again, whatever their outcome: the
// owner of the option file and another user, who plants files.
class PlantedByAnother : public Planted {
 protected:
  static void SetUpTestSuite() {
    if (testing_host::WhyNoAccounts().empty()) users_.Make();
  }
  static void TearDownTestSuite() { users_.Remove(); }
  void SetUp() override {
    Planted::SetUp();
    if (IsSkipped()) return;
    const std::string why = testing_host::WhyNoAccounts();
    if (!why.empty()) GTEST_SKIP() << "files of two other users: " << why;
    if (!Find(0, &owner_) || !Find(1, &other_)) GTEST_FAIL() << users_.Why();
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0755));  // both users reach the folders
    WriteBytes(dir_.path() / "SECRET", kSecret);
    Give(dir_.path() / "SECRET", {0, 0}, 0600);
  }
  using Ids = testing_host::MadeUsers::Ids;
  static bool Find(int which, Ids* ids) { return users_.Find(which, ids); }
  static void Give(const fs::path& path, const Ids& to, mode_t mode) {
    testing_host::MadeUsers::Give(path, to, mode);
  }
  // The legacy option file, the owner's, in a new folder `name` of `folder`.
  fs::path LegacyIn(const std::string& name, const Ids& folderOwner, mode_t mode) {
    const fs::path folder = dir_.path() / name;
    fs::create_directory(folder);
    WriteBytes(folder / "MY.CFG", Expected(kLegacy, "in/MY.CFG"));
    Give(folder / "MY.CFG", owner_, 0644);
    Give(folder, folderOwner, mode);
    return folder;
  }
  static inline testing_host::MadeUsers users_{"plant"};
  TempDir dir_;
  Ids owner_ = {}, other_ = {};
};

// Another member of a shared folder links the key file to the owner's
// private file: whether the owner or root upgrades, it is not read.
TEST_F(PlantedByAnother, AKeyFileLinkedToAPrivateFileIsNotRead) {
  for (int uid : {int(owner_.uid), -1}) {
    SCOPED_TRACE(uid);
    const fs::path folder = LegacyIn("shared" + std::to_string(uid), owner_, 02777);
    WriteBytes(folder / "PRIVATE", kSecret);
    Give(folder / "PRIVATE", owner_, 0600);
    fs::create_symlink(folder / "PRIVATE", folder / "MY.KEY");
    Give(folder / "MY.KEY", other_, 0);
    const std::string typed = folder.filename().string() + "/MY";
    Outcome run = RunBinary(QM_BINARY, {typed}, dir_.path(), uid);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
    EXPECT_EQ(KeyNotRead(typed + ".KEY", "a symbolic link"), run.err);
  }
}

// The owner's file, shared with another user, hard-linked by that user into
// a folder of their own: root does not take the owner's rights there.
TEST_F(PlantedByAnother, RootRefusesAnOptionFileLinkedIntoAnotherUsersFolder) {
  const fs::path home = LegacyIn("home", owner_, 0755);
  const fs::path theirs = dir_.path() / "theirs";
  fs::create_directory(theirs);
  fs::create_hard_link(home / "MY.CFG", theirs / "MY.CFG");
  WriteBytes(home / "PRIVATE", kSecret);
  Give(home / "PRIVATE", owner_, 0600);
  fs::create_symlink(home / "PRIVATE", theirs / "MY.KEY");
  Give(theirs / "MY.KEY", other_, 0);
  Give(theirs, other_, 0755);
  Outcome run = RunBinary(QM_BINARY, {"theirs/MY"}, dir_.path());
  EXPECT_EQ(5, run.status);
  EXPECT_EQ("Error opening configuration file.\r\n", run.out);
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", Expected(kLegacy, "in/MY.CFG")},
                                                {"MY.KEY", "-> " + (home / "PRIVATE").string()}}),
            Tree(theirs));
}

// A service account that holds a capability over files, in a folder
// another user can write: it drops the capability, so a file only root
// reads is a key file it cannot open, though its own option file is as
// private.
TEST_F(PlantedByAnother, ACapabilityOverFilesIsDropped) {
  const fs::path folder = LegacyIn("service", other_, 0777);
  Give(folder / "MY.CFG", owner_, 0600);
  WriteBytes(folder / "MY.KEY", kSecret);
  Give(folder / "MY.KEY", {0, 0}, 0600);
  Outcome run =
      RunBinary("/usr/bin/setpriv",
                {"--reuid=" + std::to_string(owner_.uid), "--regid=" + std::to_string(owner_.gid),
                 "--clear-groups", "--inh-caps=+dac_override,+dac_read_search",
                 "--ambient-caps=+dac_override,+dac_read_search", QM_BINARY, "service/MY"},
                dir_.path());
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
  EXPECT_EQ(KeyNotRead("service/MY.KEY", "permission denied"), run.err);
}

// The same service account where the system refuses to drop the
// capability: the run refuses to start on any file, which stays as it was.
TEST_F(PlantedByAnother, ACapabilityThatCannotBeDroppedStopsTheRun) {
  if (!ThisBuildsLinuxBinary()) GTEST_SKIP() << "the shim goes around this build's binary";
  const fs::path folder = LegacyIn("service", owner_, 0755);
  const Files before = Tree(folder);
  std::vector<std::string> command = {"--reuid=" + std::to_string(owner_.uid),
                                      "--regid=" + std::to_string(owner_.gid), "--clear-groups",
                                      "--inh-caps=+dac_override", "--ambient-caps=+dac_override"};
  for (const std::string& part : WithFaults("capset:*:EPERM")) command.push_back(part);
  command.push_back("service/MY");
  Outcome run = RunBinary("/usr/bin/setpriv", command, dir_.path());
  EXPECT_EQ(5, run.status);
  EXPECT_EQ("Error opening configuration file.\r\n", run.out);
  EXPECT_EQ("qm_upgrd: service/MY.CFG: holds capabilities over files that it cannot drop\n",
            run.err);
  EXPECT_EQ(before, Tree(folder));
}

// In a sticky folder the owner keeps my.cfg and my.key; another user plants
// MY.KEY, which sorts first: the key file spelled like the option file is
// the one read.
TEST_F(PlantedByAnother, TheKeyFileSpelledLikeTheOptionFileIsTaken) {
  const fs::path folder = dir_.path() / "sticky";
  fs::create_directory(folder);
  for (const char* name : {"MY.CFG", "MY.COL", "MY.KEY"}) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    WriteBytes(folder / lower, ReadBytes(case_folder::Root() / "leg-v22-companions/in" / name));
    Give(folder / lower, owner_, 0644);
  }
  WriteBytes(folder / "MY.KEY", "planted macro\r\n");
  Give(folder / "MY.KEY", other_, 0644);
  Give(folder, {0, 0}, 01777);
  Outcome run = RunBinary(QM_BINARY, {"sticky/my"}, dir_.path(), int(owner_.uid));
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(Expected("leg-v22-companions", "out/MY.CFG"), ReadBytes(folder / "my.cfg"));
  EXPECT_EQ("", run.err);
}

// A folder only root writes holds root's links to a user's option file and
// key file; the user points the key file at a file only root reads: root
// does not follow a companion link.
TEST_F(PlantedByAnother, RootFollowsNoLinkOfAKeyFile) {
  const fs::path home = LegacyIn("home", owner_, 0755);
  const fs::path rootOnly = dir_.path() / "rootonly";
  fs::create_directory(rootOnly);
  fs::create_symlink(home / "MY.CFG", rootOnly / "MY.CFG");
  fs::create_symlink(home / "MY.KEY", rootOnly / "MY.KEY");
  fs::create_symlink(dir_.path() / "SECRET", home / "MY.KEY");
  Give(home / "MY.KEY", owner_, 0);
  Outcome run = RunBinary(QM_BINARY, {"rootonly/MY"}, dir_.path());
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(rootOnly / "MY.CFG"));
  EXPECT_EQ(KeyNotRead("rootonly/MY.KEY", "a symbolic link") +
                "qm_upgrd: rootonly/MY.CFG: a symbolic link: the link is kept as rootonly/MY.OLD "
                "and the new file takes its place; the file it points to is unchanged\n",
            run.err);
}

// A key file linked to the run's own standard output, a log only root
// reads appended to: its earlier lines are not copied into the new file.
TEST_F(PlantedByAnother, AKeyFileLinkedToStandardOutputIsNotRead) {
  const fs::path folder = LegacyIn("home", owner_, 0755);
  fs::create_symlink("/proc/self/fd/1", folder / "MY.KEY");
  Give(folder / "MY.KEY", owner_, 0);
  const fs::path log = dir_.path() / "SECRET";
  int out = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_LE(0, out);
  Outcome outcome = RunBinaryWithOutputOn(out, QM_BINARY, {"home/MY"}, dir_.path());
  close(out);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
  EXPECT_EQ(kSecret + "home/" + Expected(kLegacy, "stdout"), ReadBytes(log));
  EXPECT_EQ(KeyNotRead("home/MY.KEY", "a symbolic link"), outcome.err);
}

// The user who owns a folder in root's path turns a folder below it into a
// link to a victim's folder: root follows no link there (path not found).
// An ordinary user's run still follows a link in the path.
TEST_F(PlantedByAnother, RootFollowsNoLinkInAPathOthersCanWrite) {
  const fs::path victim = dir_.path() / "victim";
  fs::create_directory(victim);
  WriteBytes(victim / "MY.CFG", kSectionedFile);
  Give(victim / "MY.CFG", owner_, 0644);
  Give(victim, owner_, 0700);
  fs::create_directories(dir_.path() / "share/ATT");
  fs::create_directory_symlink(victim, dir_.path() / "share/ATT/proj");
  Give(dir_.path() / "share/ATT/proj", other_, 0);
  Give(dir_.path() / "share/ATT", other_, 0755);
  Outcome run = RunBinary(QM_BINARY, {"share/ATT/proj/MY"}, dir_.path());
  EXPECT_EQ(3, run.status);
  EXPECT_EQ("Error opening configuration file.\r\n", run.out);
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectionedFile}}), Tree(victim));

  Give(victim, owner_, 0755);
  fs::create_directory_symlink(victim, dir_.path() / "mine");
  Outcome own = RunBinary(QM_BINARY, {"mine/MY"}, dir_.path(), int(owner_.uid));
  EXPECT_EQ(0, own.status);
  EXPECT_EQ(kSectionedFile, ReadBytes(victim / "MY.OLD"));
}

// Root writes the new file elsewhere, below a sticky folder in which another
// user has put a link to a folder only root writes: on the way to the new
// file as on the way to the option file, root follows no such link, and
// nothing is made behind it. A link in a folder only root writes is
// followed as ever.
TEST_F(PlantedByAnother, RootFollowsNoLinkOthersPutOnTheWayToTheOutputFile) {
  const fs::path etc = dir_.path() / "etc";
  fs::create_directory(etc);
  WriteBytes(etc / "MY.CFG", kSectionedFile);
  const fs::path rootOnly = dir_.path() / "rootonly";
  fs::create_directory(rootOnly);
  const fs::path share = dir_.path() / "share";
  fs::create_directory(share);
  fs::create_directory_symlink(rootOnly, share / "out");
  Give(share / "out", other_, 0);
  Give(share, {0, 0}, 01777);
  Outcome run = RunBinary(QM_BINARY, {"-o", "share/out/NEW.CFG", "etc/MY"}, dir_.path());
  EXPECT_EQ(3, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_TRUE(fs::is_empty(rootOnly));
  EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectionedFile}}), Tree(etc));
  EXPECT_EQ(
      "qm_upgrd: share/out/NEW.CFG: a symbolic link in the path (out) in a folder others can "
      "write, not followed, not written; etc/MY.CFG is unchanged\n",
      run.err);

  fs::create_directory_symlink(rootOnly, dir_.path() / "rootlink");
  Outcome own = RunBinary(QM_BINARY, {"-o", "rootlink/NEW.CFG", "etc/MY"}, dir_.path());
  EXPECT_EQ(0, own.status) << own.err;
  EXPECT_TRUE(fs::exists(rootOnly / "NEW.CFG"));
}

// The new file written elsewhere, into a folder others can reach, grants no
// one more than the option file does (a file of another group gets the
// group bits of all), whatever the umask lets through.
TEST_F(PlantedByAnother, TheOutputFileGrantsNoOneMoreThanTheOptionFile) {
  struct Case {
    mode_t option;
    mode_t folder;  // of the other user's group
    mode_t output;
  };
  const Case cases[] = {{0600, 01777, 0600}, {0640, 02777, 0600}, {0644, 01777, 0644}};
  const fs::path home = dir_.path() / "home";
  fs::create_directory(home);
  Give(home, owner_, 0700);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    WriteBytes(home / "MY.CFG", kSectionedFile);
    Give(home / "MY.CFG", owner_, c.option);
    const fs::path shared = dir_.path() / ("shared" + std::to_string(c.option));
    fs::create_directory(shared);
    Give(shared, other_, c.folder);
    const std::string output = (shared / "NEW.CFG").string();
    Outcome run = RunBinary(
        "/bin/sh", {"-c", "umask 022 && exec \"$0\" \"$@\"", QM_BINARY, "-o", output, "home/MY"},
        dir_.path(), int(owner_.uid));
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(c.output, ModeOf(output));
  }
}

// Another user's option file in a sticky folder: a user who may read it but
// not rename it is refused at its rename, and so is the dry run.
TEST_F(PlantedByAnother, TheDryRunKnowsWhatAStickyFolderRefuses) {
  Outcome runs[2];
  for (int dry : {0, 1}) {
    const fs::path folder = dir_.path() / ("sticky" + std::to_string(dry));
    fs::create_directory(folder);
    WriteBytes(folder / "MY.CFG", kSectionedFile);
    Give(folder / "MY.CFG", other_, 0644);
    Give(folder, {0, 0}, 01777);
    const std::string typed = folder.filename().string() + "/MY";
    runs[dry] = RunBinary(
        QM_BINARY, dry ? std::vector<std::string>{"-n", typed} : std::vector<std::string>{typed},
        dir_.path(), int(owner_.uid));
    if (dry) {
      EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectionedFile}}), Tree(folder));
    }
  }
  EXPECT_EQ(5, runs[0].status);
  EXPECT_EQ(runs[0].status, runs[1].status);
  EXPECT_EQ(runs[0].out, runs[1].out);
}

// A folder a group shares and may write, without the sticky bit (2775, as
// project folders often are): anyone of the group may rename any file in
// it, whoever owns it. The option file is the owner's, of the group, 0664.
class SharedFolder : public WithUsers {
 protected:
  void SetUp() override {
    WithUsers::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0755));  // the users reach the folders
  }
  // The new folder `name` holding the case `caseFolder`'s option file.
  fs::path Shared(const std::string& name, const char* caseFolder) {
    const fs::path folder = dir_.path() / name;
    fs::create_directory(folder);
    WriteBytes(folder / "MY.CFG", Expected(caseFolder, "in/MY.CFG"));
    Give(folder / "MY.CFG", owner_.uid, group_, 0664);
    Give(folder, owner_.uid, group_, 02775);
    return folder;
  }
  // `from` renamed to `to` in `folder` by the other user, as any member may.
  void RenamedByOther(const fs::path& folder, const char* from, const char* to) {
    Outcome moved =
        RunBinary("/usr/bin/setpriv",
                  {"--reuid=" + std::to_string(other_.uid), "--regid=" + std::to_string(other_.gid),
                   "--groups=" + std::to_string(group_), "/bin/mv", "-T", from, to},
                  folder);
    ASSERT_EQ(0, moved.status) << moved.err;
  }
  // The run of the owner (with the group), or of root, on `typed`.
  Outcome Upgrade(bool byRoot, const std::string& typed) {
    if (byRoot) return RunBinary(QM_BINARY, {typed}, dir_.path());
    return RunAs(owner_, std::to_string(group_), {typed}, dir_.path());
  }
  static std::string FewerReaders(const std::string& typed) {
    return "readable by fewer users than " + typed + ".CFG would be";
  }
  TempDir dir_;
};

// Another member renames a file that the owner may read and they may not
// (root's, of the owner's own group, 0640; the owner's private notes, 0600)
// to MY.KEY: neither the owner's run nor root's copies it into the new
// file, which that member may read.
TEST_F(SharedFolder, AFileAnotherMemberRenamedToTheKeyFileIsNotRead) {
  struct Case {
    const char* what;
    bool rootsFile;
    mode_t mode;
  };
  const Case cases[] = {{"roots", true, 0640}, {"private", false, 0600}};
  for (const Case& c : cases) {
    for (bool byRoot : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byRoot ? " by root" : " by the owner"));
      const std::string name = std::string(c.what) + (byRoot ? "-root" : "-owner");
      const fs::path folder = Shared(name, kLegacy);
      WriteBytes(folder / "notes.txt", Expected("leg-key-twelve-lines", "in/MY.KEY"));
      Give(folder / "notes.txt", c.rootsFile ? 0 : owner_.uid, owner_.gid, c.mode);
      RenamedByOther(folder, "notes.txt", "MY.KEY");
      Outcome run = Upgrade(byRoot, name + "/MY");
      EXPECT_EQ(0, run.status);
      EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
      EXPECT_EQ(KeyNotRead(name + "/MY.KEY", FewerReaders(name + "/MY")), run.err);
    }
  }
}

// What a run of leg-key-twelve-lines says besides: its option file is one
// line long and it has no colour file.
std::string TwelveLinesNotes(const std::string& folder) {
  return "qm_upgrd: " + folder +
         "/MY.CFG: no version header, so taken as a legacy file, but it has 1 line where the "
         "legacy layout has 26; the missing lines are taken as empty\n"
         "qm_upgrd: " +
         folder + "/MY.COL: not found; the default colours are used\n";
}

// The owner's own key file beside an option file of the group, in the
// owner's folder: read when everyone who may read the new file may read it,
// through others' bit or the same group; refused when others or the option
// file's group would read what they may not.
TEST_F(SharedFolder, AKeyFileIsReadWhenTheNewFilesReadersMayReadIt) {
  struct Case {
    mode_t option;  // of the group
    mode_t key;
    bool keyOfTheGroup;  // else of the owner's own group
    bool read;
  };
  const Case cases[] = {
      {0640, 0640, true, true},  {0640, 0640, false, false}, {0640, 0604, false, true},
      {0600, 0600, false, true}, {0644, 0640, true, false},  {0604, 0640, true, false},
      {0660, 0600, true, false},
  };
  for (const Case& c : cases) {
    char name[32];
    std::snprintf(name, sizeof name, "home%o-%o%s", unsigned(c.option), unsigned(c.key),
                  c.keyOfTheGroup ? "g" : "o");
    SCOPED_TRACE(name);
    const char* caseFolder = c.read ? "leg-key-twelve-lines" : kLegacy;
    const fs::path folder = Shared(name, caseFolder);
    Give(folder / "MY.CFG", owner_.uid, group_, c.option);
    WriteBytes(folder / "MY.KEY", Expected("leg-key-twelve-lines", "in/MY.KEY"));
    Give(folder / "MY.KEY", owner_.uid, c.keyOfTheGroup ? group_ : owner_.gid, c.key);
    Give(folder, owner_.uid, owner_.gid, 0755);
    Outcome run = Upgrade(false, std::string(name) + "/MY");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Expected(caseFolder, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
    EXPECT_EQ(
        c.read ? TwelveLinesNotes(name)
               : KeyNotRead(std::string(name) + "/MY.KEY", FewerReaders(std::string(name) + "/MY")),
        run.err);
  }
}

// The owner's key file with an ACL that keeps the other member out, though
// its permissions let the group read: readable by its owner alone, it is
// read into a new file only its owner may read, and into no other.
TEST_F(SharedFolder, AKeyFileWithAnAclCountsAsReadableByItsOwnerAlone) {
  if (!HasCommand("setfacl")) GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  for (mode_t option : {mode_t(0664), mode_t(0600)}) {
    SCOPED_TRACE(option);
    const char* caseFolder = option == 0600 ? "leg-key-twelve-lines" : kLegacy;
    const std::string name = "acl" + std::to_string(option);
    const fs::path folder = Shared(name, caseFolder);
    Give(folder / "MY.CFG", owner_.uid, group_, option);
    WriteBytes(folder / "MY.KEY", Expected("leg-key-twelve-lines", "in/MY.KEY"));
    Give(folder / "MY.KEY", owner_.uid, group_, 0664);
    const std::string acl =
        "setfacl -m u:" + std::to_string(other_.uid) + ":- " + (folder / "MY.KEY").string();
    if (system((acl + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "this file system has no ACLs";
    Outcome run = Upgrade(false, name + "/MY");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Expected(caseFolder, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
    EXPECT_EQ(option == 0600 ? TwelveLinesNotes(name)
                             : KeyNotRead(name + "/MY.KEY", FewerReaders(name + "/MY")),
              run.err);
  }
}

// The owner's option file with an ACL that lets a user outside the group
// read it, which the new file takes too: the owner's key file, which only
// the group may read, would show that user what it holds, and is not read.
TEST_F(SharedFolder, AnOptionFileWithAnAclReadsNoKeyFileItsNamedUserCannot) {
  if (!HasCommand("setfacl")) GTEST_SKIP() << "setfacl is missing (Debian package acl)";
  const std::string name = "cfgacl";
  const fs::path folder = Shared(name, kLegacy);
  Give(folder / "MY.CFG", owner_.uid, group_, 0640);
  WriteBytes(folder / "MY.KEY", Expected("leg-key-twelve-lines", "in/MY.KEY"));
  Give(folder / "MY.KEY", owner_.uid, group_, 0640);
  const std::string acl = "setfacl -m u:4321:r " + (folder / "MY.CFG").string();
  if (system((acl + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "this file system has no ACLs";
  Outcome run = Upgrade(false, name + "/MY");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
  EXPECT_EQ(KeyNotRead(name + "/MY.KEY", FewerReaders(name + "/MY")), run.err);
}

// The owner's companion files, 0664 and of the folder's group in the shared
// folder, 0644 in the owner's own: read by the owner's run and by root's.
TEST_F(SharedFolder, TheOwnersCompanionFilesAreStillRead) {
  for (bool home : {false, true}) {
    for (bool byRoot : {false, true}) {
      SCOPED_TRACE(std::string(home ? "home" : "shared") + (byRoot ? " by root" : ""));
      const std::string name = std::string(home ? "home" : "shared") + (byRoot ? "-root" : "");
      const fs::path folder = Shared(name, kLegacyWithCompanions);
      for (const char* file : {"MY.CFG", "MY.COL", "MY.KEY"}) {
        if (std::string(file) != "MY.CFG")
          WriteBytes(folder / file,
                     Expected(kLegacyWithCompanions, (std::string("in/") + file).c_str()));
        Give(folder / file, owner_.uid, home ? owner_.gid : group_, home ? 0644 : 0664);
      }
      if (home) Give(folder, owner_.uid, owner_.gid, 0755);
      Outcome run = Upgrade(byRoot, name + "/MY");
      EXPECT_EQ(0, run.status);
      EXPECT_EQ(Expected(kLegacyWithCompanions, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
      EXPECT_EQ("", run.err);
    }
  }
}

// Another member's MY.COL and MY.KEY under write leases that are never let
// go: they are refused on their names, before any open, so neither lease
// is broken and the run does not wait out the system's lease-break time.
TEST_F(SharedFolder, LeasedCompanionFilesOfAnotherUserAreNeverOpened) {
  const fs::path folder = Shared("leased", kLegacy);
  struct IgnoreSigio {
    sighandler_t saved = signal(SIGIO, SIG_IGN);
    ~IgnoreSigio() { signal(SIGIO, saved); }
  } ignore;
  std::vector<int> held;
  for (const char* file : {"MY.COL", "MY.KEY"}) {
    WriteBytes(folder / file, Expected(kLegacyWithCompanions, (std::string("in/") + file).c_str()));
    Give(folder / file, other_.uid, other_.gid, 0644);
    int fd = open((folder / file).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_LE(0, fd);
    held.push_back(fd);
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
      for (int h : held) close(h);
      GTEST_SKIP() << "no lease on this file system: " << std::strerror(errno);
    }
  }
  Outcome run = Upgrade(false, "leased/MY");
  std::vector<int> leases;
  for (int fd : held) {
    leases.push_back(fcntl(fd, F_GETLEASE));
    close(fd);
  }
  EXPECT_EQ(0, run.status) << run.stopped;
  EXPECT_EQ(Expected(kLegacy, "out/MY.CFG"), ReadBytes(folder / "MY.CFG"));
  EXPECT_EQ((std::vector<int>{F_WRLCK, F_WRLCK}), leases);
  const std::string why = "owned by another user than the option file, not read; the default ";
  EXPECT_EQ("qm_upgrd: leased/MY.COL: " + why + "colours are used\n" +
                "qm_upgrd: leased/MY.KEY: " + why + "key macros are used\n",
            run.err);
}

// An overlay, as a container's root file system is, with its lower layer
// and its upper one on two tmpfs: a file of the lower layer reports that
// layer's device, not its folder's. The owner's companion files there are
// read.
TEST_F(Planted, CompanionFilesOnAnOverlayAreRead) {
  if (!IsRoot()) GTEST_SKIP() << "mounting an overlay needs root";
  TempDir dir;
  const fs::path lower = dir.path() / "lower";
  const fs::path upper = dir.path() / "upper";
  const fs::path merged = dir.path() / "merged";
  for (const fs::path& folder : {lower, upper, merged}) fs::create_directory(folder);
  Mount lowerFs(lower, "tmpfs");
  Mount upperFs(upper, "tmpfs");
  if (!lowerFs.mounted() || !upperFs.mounted())
    GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
  for (const char* part : {"files", "work"}) fs::create_directory(upper / part);
  LayCase(kLegacyWithCompanions, lower);
  const std::string options = "lowerdir=" + lower.string() +
                              ",upperdir=" + (upper / "files").string() +
                              ",workdir=" + (upper / "work").string();
  if (mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
    GTEST_SKIP() << "an overlay cannot be mounted here: " << std::strerror(errno);
  struct Unmount {
    fs::path where;
    ~Unmount() { umount(where.c_str()); }
  } unmount{merged};
  ASSERT_NE(StatOf(merged).st_dev, StatOf(merged / "MY.KEY").st_dev);
  Outcome run = RunBinary(QM_BINARY, CaseArguments(kLegacyWithCompanions), merged);
  ExpectUpgraded(kLegacyWithCompanions, run, merged);
  EXPECT_EQ("", run.err);
}

// A copy of the program made set-user-ID or set-group-ID root by mistake
// lets no user rewrite root's files: such a start is refused.
TEST_F(PlantedByAnother, ASetUserIdStartIsRefused) {
  if (QM_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime ends a set-user-ID start itself";
  const fs::path bin = dir_.path() / "bin";
  fs::create_directory(bin);
  fs::copy_file(QM_BINARY, bin / "qm_upgrd");
  const fs::path folder = dir_.path() / "etc";
  fs::create_directory(folder);
  WriteBytes(folder / "MY.CFG", kSectionedFile);
  for (mode_t mode : {mode_t(04755), mode_t(02755)}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(0, chmod((bin / "qm_upgrd").c_str(), mode));
    Outcome run = RunBinary((bin / "qm_upgrd").string(), {"etc/MY"}, dir_.path(), int(owner_.uid));
    EXPECT_EQ(5, run.status);
    EXPECT_EQ("Error opening configuration file.\r\n", run.out);
    EXPECT_EQ((std::map<std::string, std::string>{{"MY.CFG", kSectionedFile}}), Tree(folder));
  }
}

}  // namespace
}  // namespace e2e
