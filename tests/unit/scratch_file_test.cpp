// SPDX-License-Identifier: MIT
// The scratch file upgrade.tmp, in-process: whatever is found at its name
// (a symbolic or hard link, the file being read under another case of its
// name, a named pipe, a socket, a folder, a read-only file on DOS, a leftover
// someone holds open, a link raced in) is refused or removed, never written
// through, and a refusal comes at once; the true names that keep it from
// being the option file on DOS; and the file the run held under it is let go
// once its place is taken again. The Linux host in a temporary folder
// (host_folder.h) and the DOS host over a DOS in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/dos/dos_rules.h"
#include "host/host.h"
#include "support/memory_dos.h"
#include "support/whole_runs.h"
#include "unit/host_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_host::DosWith;
using testing_host::kCompanion;
using testing_host::kOption;
using testing_host::LastLineStartsWith;
using testing_host::LinuxHostTest;
using testing_host::MemoryDos;
using testing_host::RaceTest;
using testing_host::RunDos;

TEST_F(LinuxHostTest, CreateRefusesLinksAndAFileBeingRead) {
  Put("LIKE", "model");
  host::Handle like;
  ASSERT_EQ(0, host_.OpenRead("LIKE", kOption, &like));
  Put("target", "safe");
  fs::create_symlink("target", "upgrade.tmp");
  host::Handle h;
  EXPECT_EQ(5, host_.Create("upgrade.tmp", like, &h));
  EXPECT_EQ("safe", Get("target"));

  // A hard link, whether its other name is being read or not.
  Put("MY.KEY", "keys");
  fs::create_hard_link("MY.KEY", "LINKED.TMP");
  EXPECT_EQ(5, host_.Create("linked.tmp", like, &h));
  EXPECT_EQ("keys", Get("MY.KEY"));

  // The file being read, under another case of its name.
  Put("MY.CFG", "settings");
  host::Handle reading;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kCompanion, &reading));
  EXPECT_EQ(5, host_.Create("my.cfg", like, &h));
  EXPECT_EQ("settings", Get("MY.CFG"));
  EXPECT_EQ(0, host_.Close(reading));
  ASSERT_EQ(0, host_.Create("my.cfg", like, &h));  // no longer being read
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ("", Get("MY.CFG"));
  EXPECT_EQ(0, host_.Close(like));
}

// Opening a named pipe for writing waits for a reader, a device may act on
// an open: neither is opened, and the refusal comes at once.
TEST_F(LinuxHostTest, CreateRefusesWhatIsNoPlainFileWithoutWaiting) {
  Put("MY.CFG", "settings");
  host::Handle like;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  struct Special {
    const char* label;
    bool (*make)(const char* path);
    bool (*is)(const fs::path& path);
  };
  const Special specials[] = {
      {"named pipe", [](const char* path) { return mkfifo(path, 0666) == 0; },
       [](const fs::path& path) { return fs::is_fifo(path); }},
      {"socket",
       [](const char* path) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
         bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       },
       [](const fs::path& path) { return fs::is_socket(path); }},
      {"folder", [](const char* path) { return mkdir(path, 0777) == 0; },
       [](const fs::path& path) { return fs::is_directory(path); }},
  };
  for (const Special& special : specials) {
    SCOPED_TRACE(special.label);
    ASSERT_TRUE(special.make("upgrade.tmp"));
    alarm(10);  // a create that waits ends the test instead
    host::Handle h;
    EXPECT_EQ(5, host_.Create("upgrade.tmp", like, &h));
    alarm(0);
    EXPECT_TRUE(special.is("upgrade.tmp"));
    fs::remove("upgrade.tmp");
  }
  EXPECT_EQ(0, host_.Close(like));
}

// A descriptor of a leftover scratch file opened before the run reaches
// nothing of what the run writes.
TEST_F(LinuxHostTest, ALeftoverOpenedBeforeTheRunSeesNothingOfIt) {
  Put("MY.CFG", "settings");
  Put("upgrade.tmp", "left behind");
  int spy = open("upgrade.tmp", O_RDWR | O_CLOEXEC);
  ASSERT_LE(0, spy);
  host::Handle like, h;
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
  const unsigned char data[] = "new";
  ASSERT_EQ(0, host_.Write(h, data, 3));
  ASSERT_EQ(4, write(spy, "EVIL", 4));
  ASSERT_EQ(0, host_.Commit(h));
  ASSERT_EQ(0, host_.Close(h));
  ASSERT_EQ(0, host_.Close(like));
  char seen[32] = {};
  EXPECT_EQ(ssize_t(11), pread(spy, seen, sizeof seen, 0));
  EXPECT_EQ("EVIL behind", std::string(seen));  // the leftover alone, removed
  close(spy);
  EXPECT_EQ("new", Get("upgrade.tmp"));
}

// The file the run holds under a name is let go when the name is gone and
// its place is taken again: a run that makes, renames and removes scratch
// files (the legacy upgrade's two passes) holds no more descriptors for it.
TEST_F(LinuxHostTest, AFileTheRunRemovedIsLetGoWhenItsPlaceIsTaken) {
  auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle like, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
  std::vector<long> counts;
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(0, host_.Create("upgrade.tmp", like, &h));
    ASSERT_EQ(0, host_.Close(h));
    ASSERT_EQ(0, host_.Rename("upgrade.tmp", "MY.NEW"));
    ASSERT_EQ(0, host_.Delete("MY.NEW"));
    counts.push_back(long(openDescriptors()));
  }
  EXPECT_EQ(std::vector<long>(3, counts[0]), counts);
  EXPECT_EQ(0, host_.Close(like));
}

// A hard link to another file put at the scratch file's name after the
// leftover was looked at (and is then removed as the leftover) or once it is
// gone (and the exclusive create refuses it): the other file is neither
// written nor given away.
TEST_F(RaceTest, AHardLinkPutAtTheScratchNameIsNeverWritten) {
  Put("MY.CFG", "settings");
  Put("VICTIM", "theirs");
  Put("upgrade.tmp", "left behind");
  for (auto [point, created] : {std::pair{"create:examined", 0}, std::pair{"create:removed", 5}}) {
    SCOPED_TRACE(point);
    AtPoint(point, [] {
      fs::remove("upgrade.tmp");
      fs::create_hard_link("VICTIM", "upgrade.tmp");
    });
    host::Handle like, h;
    ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
    ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &like));
    EXPECT_EQ(created, host_.Create("upgrade.tmp", like, &h));
    if (created == 0) {
      EXPECT_EQ(0, host_.Close(h));
    }
    EXPECT_EQ(0, host_.Close(like));
    EXPECT_EQ("theirs", Get("VICTIM"));
    fs::remove("upgrade.tmp");
    Put("upgrade.tmp", "left behind");
  }
}

TEST(DosHostTest, TrueNamesMatchOnlyTheSameFile) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\ZELTA\\QUILLMAR.CFG", "C:\\ZELTA\\QUILLMAR.CFG", true},
      {"C:\\ZELTA\\QUILLMAR.CFG", "c:\\zelta\\quillmar.cfg", true},  // a redirector's case
      {"C:\\ZELTA\\UPGRADE.TMP", "C:\\ZELTA\\QUILLMAR.CFG", false},
      {"C:\\ZELTA\\UPGRADE.TMP", "D:\\ZELTA\\UPGRADE.TMP", false},
      {"C:\\ZELTA\\UPGRADE.TM", "C:\\ZELTA\\UPGRADE.TMP", false},
      {"C:\\ZELTA\\UPGRADE.TMP", "C:\\ZELTA\\UPGRADE.TM", false},
      {"\\\\SERVER\\TEX\\UPGRADE.TMP", "\\\\SERVER\\TEX\\UPGRADE.TMP", true},
      {"C:\\\x84RGER.CFG",
       "C:\\\x8E"
       "RGER.CFG",
       false},  // bytes above 7Fh exactly
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, host::SameTrueName(c.a, c.b)) << c.a << " " << c.b;
  }
}

// A read-only scratch file, or a folder of that name, is refused with 5
// before anything is emptied, whatever this DOS would do with it.
TEST(DosHostTest, AReadOnlyScratchFileIsRefused) {
  for (const testing_host::WholeRun& run : testing_host::WholeRuns(30000)) {
    for (unsigned attributes : {host::kReadOnly | host::kArchive, host::kDirectory}) {
      MemoryDos dos = DosWith(run);
      dos.files["C:\\SHELL\\UPGRADE.TMP"] = {"left behind\r\n", attributes};
      const auto before = dos.files;
      std::string where = std::string(run.label) + ", attributes " + std::to_string(attributes);
      EXPECT_EQ(host::kAccessDenied, RunDos(dos)) << where;
      EXPECT_TRUE(LastLineStartsWith(dos.out, "Runtime error 005 at ")) << where << ": " << dos.out;
      EXPECT_EQ("left behind\r\n", dos.files["C:\\SHELL\\UPGRADE.TMP"].data) << where;
      EXPECT_EQ(attributes, dos.files["C:\\SHELL\\UPGRADE.TMP"].attributes) << where;
      EXPECT_EQ(run.files.at("MY.CFG"), dos.files["C:\\SHELL\\MY.CFG"].data) << where;
    }
  }
}

}  // namespace
