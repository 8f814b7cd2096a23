// SPDX-License-Identifier: MIT
// The files the run opens, held by the Linux host in a temporary folder
// (host_folder.h): the option file and the companion files are read only as
// plain files of their own (a named pipe, a device, a folder, a link, a file
// of several links, several spellings are refused at once, each with the
// reason it says), no more than a DOS file holds is read, another file put at
// the option file's name is refused, an open that may not wait never waits on
// a pipe raced in, the failed opens give DOS's numbers, descriptor 0 is used
// like any other and full tables of open files give too many open files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/case_folder.h"
#include "support/file_size_limit.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "unit/host_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_host::kCompanion;
using testing_host::kOption;
using testing_host::LinuxHostTest;
using testing_host::MemoryHost;
using testing_host::RaceTest;
using testing_host::RunInProcess;

TEST_F(LinuxHostTest, OpenFailuresGiveDosNumbers) {
  host::Handle h;
  EXPECT_EQ(3, host::LinuxHost().OpenRead("NODIR\\NONE.CFG", kOption, &h));
  EXPECT_EQ(2, host_.OpenRead("NONE.CFG", kOption, &h));
  fs::create_directory("ADIR");
  EXPECT_EQ(5, host_.OpenRead("ADIR", kOption, &h));
  Put("F", "x");
  host::LinuxHost other;
  EXPECT_EQ(3, other.OpenRead("F\\G", kOption, &h));
}

// Descriptor 0 is a descriptor like any other: a run whose standard input
// was closed after the start may get it for the folder, the option file or
// the new file, and uses it and lets it go as any other.
TEST_F(LinuxHostTest, DescriptorZeroIsADescriptorLikeAnyOther) {
  int saved = fcntl(0, F_DUPFD_CLOEXEC, 10);
  ASSERT_LE(0, saved);
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    Put("MY.CFG", "settings");
    Put("upgrade.tmp", "left behind");
    {
      host::LinuxHost host;
      host::Handle like = -1, h = -1;
      if (step == 0) close(0);
      ASSERT_EQ(0, host.OpenFolder("MY.CFG"));
      if (step == 1) close(0);
      ASSERT_EQ(0, host.OpenRead("MY.CFG", kOption, &like));
      if (step == 2) close(0);
      ASSERT_EQ(0, host.Create("upgrade.tmp", like, &h));
      const unsigned char data[] = "new";
      EXPECT_EQ(0, host.Write(h, data, 3));
      EXPECT_EQ(0, host.Commit(h));
      EXPECT_EQ(0, host.Close(h));
      unsigned char got[16];
      std::size_t n = 0;
      EXPECT_EQ(0, host.Read(like, got, sizeof got, &n));
      EXPECT_EQ("settings", std::string(reinterpret_cast<char*>(got), n));
      EXPECT_EQ(0, host.Close(like));
      EXPECT_EQ(0, host.Rename("MY.CFG", "MY.OLD"));
      EXPECT_EQ(0, host.Rename("upgrade.tmp", "MY.CFG"));
      EXPECT_EQ(0, host.CommitFolder("MY.CFG"));
    }
    // Every descriptor of the run is let go, 0 too.
    EXPECT_EQ(-1, fcntl(0, F_GETFD));
    ASSERT_EQ(0, dup2(saved, 0));
    EXPECT_EQ("new", Get("MY.CFG"));
    EXPECT_EQ("settings", Get("MY.OLD"));
    fs::remove("MY.OLD");
  }
  close(saved);
}

// Companion files are only ever plain files: a named pipe, a device and a
// folder are refused at once, as files that cannot be opened.
TEST_F(LinuxHostTest, OnlyAPlainFileIsOpenedForReading) {
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, mkfifo("MY.COL", 0644));
  fs::create_symlink("/dev/zero", "MY.KEY");
  fs::create_directory("MY.DIR");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  alarm(10);  // an open that waits ends the test instead
  host::Handle h;
  EXPECT_EQ(5, host_.OpenRead("MY.COL", kCompanion, &h));
  EXPECT_EQ(5, host_.OpenRead("MY.KEY", kCompanion, &h));
  EXPECT_EQ(5, host_.OpenRead("MY.DIR", kCompanion, &h));
  alarm(0);
}

// A companion file larger than DOS can hold would be read for hours (a
// sparse one costs nothing to make): it counts as one that cannot be
// opened. One of the largest size DOS can hold is read.
TEST_F(LinuxHostTest, ACompanionFileLargerThanDosCanHoldIsRefused) {
  // Sparse files, but the limit counts their size, not the blocks they use:
  // past it the truncate would kill the test with SIGXFSZ.
  QM_SKIP_UNLESS_FILES_MAY_HOLD(std::uintmax_t(1) << 40);
  Put("MY.CFG", "settings");
  Put("MY.KEY", "");
  Put("MY.COL", "");
  Put("MY.BIG", "");
  // Under a file-size limit the sizes are refused, and the test skipped.
  auto was = signal(SIGXFSZ, SIG_IGN);
  bool made = truncate("MY.KEY", off_t(1) << 40) == 0 &&
              truncate("MY.COL", off_t(0xFFFFFFFF)) == 0 && truncate("MY.BIG", off_t(1) << 32) == 0;
  signal(SIGXFSZ, was);
  if (!made) GTEST_SKIP() << "this file system holds no sparse file of that size";
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle cfg, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &cfg));
  EXPECT_EQ(5, host_.OpenRead("MY.KEY", kCompanion, &h));
  // One byte more than the largest.
  EXPECT_EQ(5, host_.OpenRead("MY.BIG", kCompanion, &h));
  EXPECT_EQ("larger than 4 GiB - 1 bytes", host_.LastReason());
  ASSERT_EQ(0, host_.OpenRead("MY.COL", kCompanion, &h));
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ(0, host_.Close(cfg));
}

// The host's reasons for what it refuses to read: several spellings of the
// option file with none as typed, of a companion file with none spelled as
// the option file, and companion files that are not plain files of their
// own.
TEST_F(LinuxHostTest, EachRefusalSaysWhy) {
  Put("sub/my.cfg", "settings");
  Put("sub/My.Cfg", "settings");
  EXPECT_EQ(5, host_.OpenFolder("sub/MY.CFG"));
  EXPECT_EQ("more than one name matches it, none as typed: My.Cfg, my.cfg", host_.LastReason());
  ASSERT_EQ(0, host_.OpenFolder("sub/my.cfg"));
  EXPECT_EQ("", host_.LastReason());

  Put("MY.CFG", "settings");
  Put("my.key", "theirs");
  Put("My.Key", "others'");
  Put("OTHER", "another file");
  fs::create_symlink("OTHER", "MY.COL");
  fs::create_hard_link("OTHER", "LINKED.KEY");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle cfg, h;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &cfg));
  struct Case {
    const char *name, *reason;
  };
  for (const Case& c : {
           Case{"MY.KEY",
                "more than one name matches it, none spelled as the option file: My.Key, "
                "my.key"},
           Case{"MY.COL", "a symbolic link"},
           Case{"LINKED.KEY", "a file with more than one link"},
       }) {
    EXPECT_EQ(5, host_.OpenRead(c.name, kCompanion, &h)) << c.name;
    EXPECT_EQ(c.reason, host_.LastReason()) << c.name;
  }
  EXPECT_EQ(2, host_.OpenRead("NONE.KEY", kCompanion, &h));
  EXPECT_EQ("", host_.LastReason());
  EXPECT_EQ(0, host_.Close(cfg));
}

// Bytes are counted while they are read, whatever size a file claims:
// /proc/self/pagemap claims none and holds far more than a DOS file. Read
// as the option file, past 4 GiB - 1 bytes it is a disk write error.
TEST_F(LinuxHostTest, NoMoreThanADosFileHoldsIsRead) {
  fs::create_symlink("/proc/self/pagemap", "MY.CFG");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle cfg;
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &cfg));
  std::vector<unsigned char> block(std::size_t(1) << 22);
  std::uint64_t total = 0;
  int error = 0;
  std::size_t got = 1;
  while (got != 0 && (error = host_.Read(cfg, block.data(), block.size(), &got)) == 0) total += got;
  EXPECT_EQ(101, error);
  EXPECT_EQ(0xFFFFFFFFu - 0xFFFFFFFFu % block.size(), total);
  EXPECT_EQ(0, host_.Close(cfg));
}

// Full tables of open files are an error, as everywhere else, not a file
// the host forgets it has open.
TEST_F(LinuxHostTest, FullTablesOfOpenFilesGiveTooManyOpenFiles) {
  Put("MY.CFG", "settings");
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  std::vector<host::Handle> open;
  host::Handle h;
  int error = 0;
  while ((error = host_.OpenRead("MY.CFG", kOption, &h)) == 0 && open.size() < 64)
    open.push_back(h);
  EXPECT_EQ(4, error);
  std::vector<host::Handle> made;
  for (int i = 0; i < 64; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'T');
    if ((error = host_.Create(name, open[0], &h)) != 0) break;
    made.push_back(h);
  }
  EXPECT_EQ(4, error);
  for (host::Handle fd : open) host_.Close(fd);
  for (host::Handle fd : made) host_.Close(fd);
}

// The option file swapped for another between its two opens, or before its
// rename or removal: the run ends with access denied there.
TEST_F(RaceTest, AnotherFileAtTheOptionFilesNameIsRefused) {
  Put("MY.CFG", "settings");
  Put("SECRET", "private");
  host::Handle first, second, h;
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  ASSERT_EQ(0, host_.OpenRead("MY.CFG", kOption, &first));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", first, &h));
  fs::rename("MY.CFG", "MINE");
  fs::rename("SECRET", "MY.CFG");
  EXPECT_EQ(5, host_.OpenRead("MY.CFG", kOption, &second));  // the keyed upgrade's reopen
  EXPECT_EQ(5, host_.Rename("MY.CFG", "MY.OLD"));
  EXPECT_EQ(5, host_.Delete("MY.CFG"));
  EXPECT_EQ("private", Get("MY.CFG"));
  EXPECT_FALSE(fs::exists("MY.OLD"));
  EXPECT_EQ(0, host_.Close(h));
  EXPECT_EQ(0, host_.Close(first));

  // The run's own scratch file, swapped before it takes its new name.
  ASSERT_EQ(0, host_.OpenFolder("MINE"));
  host::Handle mine;
  ASSERT_EQ(0, host_.OpenRead("MINE", kOption, &mine));
  ASSERT_EQ(0, host_.Create("upgrade.tmp", mine, &h));
  ASSERT_EQ(0, host_.Close(h));
  Put("PLANTED", "planted");
  fs::rename("PLANTED", "upgrade.tmp");
  EXPECT_EQ(5, host_.Rename("upgrade.tmp", "NEW"));
  EXPECT_EQ("planted", Get("upgrade.tmp"));
  EXPECT_EQ(0, host_.Close(mine));
}

// A plain file under a lease (which its owner may take) makes the open
// that may not wait fail, and the run waits for the lease to go. A named
// pipe put at the name in that moment is never opened: that open would
// wait for a writer for ever. The lease let go, the plain file is read.
TEST_F(RaceTest, APipePutAtALeasedNameIsNeverWaitedOn) {
  Put("MY.CFG", "settings");
  Put("MY.KEY", "key");
  ASSERT_EQ(0, mkfifo("PIPE", 0644));
  static std::atomic<int> held{-1};
  static std::atomic<bool> atSeam{false};
  auto lease = [] {
    held = open("MY.KEY", O_RDONLY | O_CLOEXEC);
    return held >= 0 && fcntl(held, F_SETLEASE, F_WRLCK) == 0;
  };
  // The lease's break is signalled to its holder, this process.
  struct sigaction ignore = {}, was;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &was);
  if (!lease()) {
    sigaction(SIGIO, &was, nullptr);
    GTEST_SKIP() << "this machine gives no lease on a file";
  }
  ASSERT_EQ(0, host_.OpenFolder("MY.CFG"));
  host::Handle h = -1;

  // A writer that comes along ends an open that waits on the pipe.
  std::atomic<bool> done{false}, waitedOnPipe{false};
  std::thread writer([&] {
    for (int i = 0; i < 500 && !done; ++i) {
      int fd = atSeam ? open("MY.KEY", O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      if (fd >= 0) {
        waitedOnPipe = true;
        close(fd);
      }
      usleep(10000);
    }
  });
  AtPoint("read:would-wait", [] {
    fs::rename("PIPE", "MY.KEY");
    atSeam = true;
  });
  EXPECT_EQ(5, host_.OpenRead("MY.KEY", kCompanion, &h));
  done = true;
  writer.join();
  EXPECT_FALSE(waitedOnPipe);
  close(held);

  // Nothing put there: the lease is let go, and the same file is read.
  fs::remove("MY.KEY");
  Put("MY.KEY", "key");
  ASSERT_TRUE(lease());
  atSeam = false;
  AtPoint("read:would-wait", [] { atSeam = true; });
  std::thread holder([] {
    while (!atSeam) usleep(1000);
    usleep(50000);
    fcntl(held, F_SETLEASE, F_UNLCK);
  });
  ASSERT_EQ(0, host_.OpenRead("MY.KEY", kCompanion, &h));
  holder.join();
  unsigned char got[8] = {};
  std::size_t n = 0;
  EXPECT_EQ(0, host_.Read(h, got, sizeof got, &n));
  EXPECT_EQ("key", std::string(reinterpret_cast<char*>(got), n));
  EXPECT_EQ(0, host_.Close(h));
  close(held);
  sigaction(SIGIO, &was, nullptr);
}

// The core tells the host what each open is: the option file at its name,
// through both steps of a legacy upgrade, and each companion file.
TEST(InProcess, EachOpenSaysWhatItOpens) {
  MemoryHost host;
  host.files = case_folder::In(case_folder::Named("leg-v22-companions"));

  EXPECT_EQ(0, RunInProcess(host, "MY"));

  EXPECT_EQ((std::vector<std::pair<std::string, host::FileRole>>{{"MY.CFG", kOption},
                                                                 {"MY.CFG", kOption},
                                                                 {"MY.COL", kCompanion},
                                                                 {"MY.KEY", kCompanion},
                                                                 {"MY.CFG", kOption},
                                                                 {"MY.CFG", kOption}}),
            host.opens);
}

// Each file a run opens is closed by its end, in each kind of run: a legacy
// file read twice, with and without its companion files, a sectioned file,
// one that is upgraded already, and one that is no option file.
TEST(InProcess, EveryFileOpenedIsClosedByTheEnd) {
  for (const char* folder : {"leg-v22-companions", "leg-v23-dvips", "v24-full-tex-install",
                             "drv-already-v25", "drv-not-cfg-tab"}) {
    SCOPED_TRACE(folder);
    MemoryHost host;
    host.files = case_folder::In(case_folder::Named(folder));
    EXPECT_EQ(case_folder::Status(case_folder::Named(folder)), RunInProcess(host, "MY"));
    EXPECT_EQ(0, host.OpenHandles());
  }
}

}  // namespace
