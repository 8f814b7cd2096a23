// SPDX-License-Identifier: MIT
// The rules of the DOS host that DOSBox cannot show: critical errors (a
// write-protected disk, a drive that is not ready), and the true names that
// keep the scratch file from being the option file. Also where the command
// tail lies in the PSP, and the arena behind Resize. Then the DOS host
// itself, run through whole upgrades over a DOS in memory: a drive that
// loses what it was given to write, and the attributes of the files.
#include "host/dos/dos_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/dos/dos_rules.h"
#include "host/host.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "support/whole_runs.h"

namespace {

struct FailedCall {
  unsigned ax;
  bool critical;
  unsigned di;
  int error;
};

TEST(DosHostTest, FailedCallsGiveTheirErrorNumbers) {
  const FailedCall cases[] = {
      // Plain DOS errors come as they are.
      {2, false, 0, host::kFileNotFound},
      {3, false, 0, host::kPathNotFound},
      {4, false, 0, host::kTooManyOpenFiles},
      {5, false, 0, host::kAccessDenied},  // also creating over a read-only file
      {32, false, 0, 32},                  // sharing violation
      // A critical error answered with "fail": 150 + its code from DI's
      // low byte, whatever AX and DI's high byte hold.
      {0x53, true, 0x0000, host::kWriteProtected},
      {0x53, true, 0x0001, 151},  // unknown unit
      {0x53, true, 0x0002, host::kDriveNotReady},
      {0x53, true, 0x0004, host::kDataError},
      {0x53, true, 0x000A, 160},  // write fault
      {0x53, true, 0x000C, host::kGeneralFailure},
      {0x53, true, 0xA702, host::kDriveNotReady},
      {5, true, 0x0000, host::kWriteProtected},
      {0x53, true, 0x000F, host::kGeneralFailure},  // invalid disk change
      // The critical errors as DOS numbers them, when no code was recorded.
      {0x13, false, 0, host::kWriteProtected},
      {0x15, false, 0, host::kDriveNotReady},
      {0x17, false, 0, host::kDataError},
      {0x1F, false, 0, host::kGeneralFailure},
      {0x53, false, 0, host::kGeneralFailure},
  };
  for (const FailedCall& c : cases) {
    EXPECT_EQ(c.error, host::DosError(c.ax, c.critical, c.di))
        << "AX " << c.ax << " critical " << c.critical << " DI " << c.di;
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

TEST(DosHostTest, CommandTailIsTheRawTailOfThePsp) {
  unsigned char psp[0x80] = {};
  const char tail[] = "  C:\\ZELTA\\QUILLMAR\tX\r";
  psp[0] = sizeof tail - 2;  // the CR does not count
  std::memcpy(psp + 1, tail, sizeof tail - 1);
  EXPECT_EQ("  C:\\ZELTA\\QUILLMAR\tX", host::PspTail(psp));

  unsigned char empty[0x80] = {0, '\r'};
  EXPECT_EQ("", host::PspTail(empty));

  // A length past the PSP's 127 bytes is cut to them.
  unsigned char damaged[0x80];
  std::memset(damaged, 'A', sizeof damaged);
  damaged[0] = 0xFF;
  EXPECT_EQ(std::string(0x7F, 'A'), host::PspTail(damaged));
}

TEST(DosHostTest, ArenaGrowsInPlaceAndRefusesWhatDoesNotFit) {
  unsigned char memory[1000];
  host::Arena arena(memory, sizeof memory);

  void* block = arena.Resize(nullptr, 100);
  ASSERT_EQ(memory, block);
  std::memset(block, 'x', 100);
  EXPECT_EQ(memory, arena.Resize(block, 1000));  // all of it, in place
  EXPECT_EQ('x', memory[99]);

  EXPECT_EQ(nullptr, arena.Resize(block, 1001));  // too large: the block stays
  EXPECT_EQ(memory, arena.Resize(block, 500));
  EXPECT_EQ(nullptr, arena.Resize(nullptr, 10));     // only one block
  EXPECT_EQ(nullptr, arena.Resize(memory + 1, 10));  // not the block
  EXPECT_EQ(nullptr, arena.Resize(block, 0));        // released
  EXPECT_EQ(nullptr, arena.Resize(block, 10));       // gone
  EXPECT_EQ(memory, arena.Resize(nullptr, 10));      // and given anew

  host::Arena none;
  EXPECT_EQ(nullptr, none.Resize(nullptr, 1));
}

// A DOS drive C: in memory. Names are taken as DOS takes them, in any case,
// relative to C:\. Like DOSBox's folders of the host, it keeps what a
// program writes in a buffer and stores it at the close, as far as the disk
// has room; what does not fit is lost, and the close still succeeds.
class MemoryDos final : public host::DosCalls {
 public:
  struct File {
    std::string data;
    unsigned attributes = host::kArchive;
  };
  std::map<std::string, File> files;        // by true name
  std::string out;                          // standard output
  std::size_t room = std::size_t(1) << 30;  // bytes the disk can still store
  std::vector<std::string> deleted;         // the bytes of each deleted file

  static std::string Key(const char* name) {
    std::string key = std::strncmp(name, "C:\\", 3) == 0 ? "" : "C:\\";
    for (const char* p = name; *p != '\0'; ++p) key += char(std::toupper((unsigned char)*p));
    return key;
  }

  int Open(const char* name, host::Handle* handle) override {
    auto file = files.find(Key(name));
    if (file == files.end()) return host::kFileNotFound;
    if (file->second.attributes & host::kDirectory) return host::kAccessDenied;
    return Keep({file->first, false, file->second.data, 0}, handle);
  }
  // As DOSBox's FAT driver does: a folder at the name is not found, and an
  // existing file, read-only or not, is emptied and keeps its attributes.
  int Create(const char* name, host::Handle* handle) override {
    File& file = files[Key(name)];
    if (file.attributes & host::kDirectory) return host::kFileNotFound;
    room += file.data.size();
    file.data.clear();
    return Keep({Key(name), true, "", 0}, handle);
  }
  int Read(host::Handle handle, unsigned char* buffer, std::uint16_t size,
           std::uint16_t* got) override {
    Stream& s = streams_.at(std::size_t(handle - kFirst));
    std::size_t n = std::min<std::size_t>(size, s.data.size() - s.pos);
    std::memcpy(buffer, s.data.data() + s.pos, n);
    s.pos += n;
    *got = std::uint16_t(n);
    return 0;
  }
  int Write(host::Handle handle, const unsigned char* data, std::uint16_t size,
            std::uint16_t* written) override {
    if (handle == 1) {
      out.append(reinterpret_cast<const char*>(data), size);
    } else {
      streams_.at(std::size_t(handle - kFirst))
          .data.append(reinterpret_cast<const char*>(data), size);
    }
    *written = size;
    return 0;
  }
  int SeekToEnd(host::Handle handle, std::uint32_t* size) override {
    *size = std::uint32_t(streams_.at(std::size_t(handle - kFirst)).data.size());
    return 0;
  }
  int Commit(host::Handle) override { return 0; }
  int Close(host::Handle handle) override {
    Stream& s = streams_.at(std::size_t(handle - kFirst));
    if (s.writing) {
      std::size_t stored = std::min(room, s.data.size());
      files[s.key].data = s.data.substr(0, stored);
      room -= stored;
    }
    s = Stream{};
    return 0;
  }
  int Rename(const char* from, const char* to) override {
    auto file = files.find(Key(from));
    if (file == files.end()) return host::kFileNotFound;
    if (files.count(Key(to))) return host::kAccessDenied;
    File moved = file->second;
    files.erase(file);
    files[Key(to)] = moved;
    return 0;
  }
  int Delete(const char* name) override {
    auto file = files.find(Key(name));
    if (file == files.end()) return host::kFileNotFound;
    if (file->second.attributes & (host::kReadOnly | host::kDirectory)) return host::kAccessDenied;
    deleted.push_back(file->second.data);
    room += file->second.data.size();
    files.erase(file);
    return 0;
  }
  int GetAttributes(const char* name, unsigned* attributes) override {
    auto file = files.find(Key(name));
    if (file == files.end()) return host::kFileNotFound;
    *attributes = file->second.attributes;
    return 0;
  }
  int SetAttributes(const char* name, unsigned attributes) override {
    auto file = files.find(Key(name));
    if (file == files.end()) return host::kFileNotFound;
    file->second.attributes = attributes;
    return 0;
  }
  int TrueName(const char* name, host::TrueNameBuffer& trueName) override {
    std::string key = Key(name);
    std::memcpy(trueName, key.c_str(), key.size() + 1);
    return 0;
  }
  void ResetDisk() override {}
  [[noreturn]] void Exit(int status) override { throw testing_host::RunEnded{status}; }

 private:
  struct Stream {
    std::string key;  // empty when the handle is free
    bool writing = false;
    std::string data;  // reading: the bytes at the open; writing: the buffer
    std::size_t pos = 0;
  };
  static constexpr host::Handle kFirst = 5;  // after the five standard handles

  int Keep(Stream stream, host::Handle* handle) {
    for (std::size_t i = 0;; ++i) {
      if (i == streams_.size()) streams_.emplace_back();
      if (streams_[i].key.empty()) {
        streams_[i] = std::move(stream);
        *handle = host::Handle(i) + kFirst;
        return 0;
      }
    }
  }
  std::vector<Stream> streams_;
};

// A whole upgrade of SHELL\MY by the DOS host over `dos`.
int RunDos(MemoryDos& dos) {
  static unsigned char memory[20000];
  host::DosHost dosHost(dos, host::Arena(memory, sizeof memory));
  return testing_host::RunInProcess(dosHost, " SHELL\\MY");
}

MemoryDos DosWith(const testing_host::WholeRun& run) {
  MemoryDos dos;
  dos.files["C:\\SHELL"].attributes = host::kDirectory;
  for (const auto& [name, data] : run.files) dos.files["C:\\SHELL\\" + name].data = data;
  return dos;
}

// Whether the last line of standard output, the one a stop writes, starts
// with `start`; a legacy file's lines before it are the run's messages.
bool LastLineStartsWith(const std::string& out, const std::string& start) {
  std::size_t end = out.size() >= 2 ? out.rfind("\r\n", out.size() - 3) : std::string::npos;
  std::size_t from = end == std::string::npos ? 0 : end + 2;
  return out.compare(from, start.size(), start) == 0;
}

// Every room from none to enough, in steps: a run that ends with status 0
// leaves the whole new file; any other run ends with runtime error 101 and
// leaves no cut file under the option file's name, only the scratch file.
TEST(DosHostTest, ADriveThatLosesWritesNeverEndsInSuccess) {
  for (const testing_host::WholeRun& run : testing_host::WholeRuns(30000)) {
    MemoryDos roomy = DosWith(run);
    ASSERT_EQ(0, RunDos(roomy)) << run.label << ": " << roomy.out;
    const std::string upgraded = roomy.files.at("C:\\SHELL\\MY.CFG").data;
    // The intermediate file of a legacy upgrade, as complete as it is deleted.
    const std::string intermediate = roomy.deleted.empty() ? "" : roomy.deleted[0];
    std::size_t full = upgraded.size() + intermediate.size();
    int failed = 0;
    for (std::size_t room = 0; room <= full; room += 97) {
      MemoryDos dos = DosWith(run);
      dos.room = room;
      int status = RunDos(dos);
      std::string where = std::string(run.label) + ", room " + std::to_string(room);
      EXPECT_EQ(run.files.at("MY.CFG"), dos.files.at("C:\\SHELL\\MY.OLD").data) << where;
      auto cfg = dos.files.find("C:\\SHELL\\MY.CFG");
      if (status == 0) {
        ASSERT_NE(dos.files.end(), cfg) << where;
        EXPECT_EQ(upgraded, cfg->second.data) << where;
        EXPECT_EQ(roomy.out, dos.out) << where;
        continue;
      }
      ++failed;
      EXPECT_EQ(host::kDiskWriteError, status) << where;
      EXPECT_TRUE(LastLineStartsWith(dos.out, "Runtime error 101 at ")) << where << ": " << dos.out;
      EXPECT_TRUE(dos.files.count("C:\\SHELL\\UPGRADE.TMP")) << where;
      if (cfg != dos.files.end()) {
        EXPECT_EQ(intermediate, cfg->second.data) << where;
      }
    }
    EXPECT_GT(failed, 0) << run.label;
  }
}

// The new option file takes the read-only, hidden and system attributes of
// the old one, plus archive, and none of a hidden and system scratch file
// left behind and reused; NAME.OLD keeps its own. The intermediate file of
// a legacy upgrade carries them too and is deleted all the same.
TEST(DosHostTest, TheNewFileTakesTheOptionFilesAttributes) {
  const unsigned kept[] = {0, host::kReadOnly, host::kHidden | host::kSystem,
                           host::kReadOnly | host::kHidden | host::kSystem};
  for (const testing_host::WholeRun& run : testing_host::WholeRuns(30000)) {
    for (unsigned attributes : kept) {
      MemoryDos dos = DosWith(run);
      dos.files["C:\\SHELL\\MY.CFG"].attributes = attributes;
      dos.files["C:\\SHELL\\UPGRADE.TMP"] = {"left behind\r\n", host::kHidden | host::kSystem};
      std::string where = std::string(run.label) + ", attributes " + std::to_string(attributes);
      ASSERT_EQ(0, RunDos(dos)) << where << ": " << dos.out;
      EXPECT_EQ(attributes | host::kArchive, dos.files["C:\\SHELL\\MY.CFG"].attributes) << where;
      EXPECT_EQ(attributes, dos.files["C:\\SHELL\\MY.OLD"].attributes) << where;
      EXPECT_FALSE(dos.files.count("C:\\SHELL\\UPGRADE.TMP")) << where;
    }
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
