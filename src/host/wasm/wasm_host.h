// SPDX-License-Identifier: MIT
// The DOS platform in a WebAssembly module: one folder of files kept in the
// module's memory, laid out by the page before the run and read back after
// it. Names are compared without regard to case and created in upper case,
// as on DOS; the folder has no subfolders and no drives. The run ends in a
// trap, after its status is kept for the page to read.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host.h"

namespace host {

// The module's memory above its data and stack, handed out from the bottom
// up and never given back; the block at the top can grow in place. A run is
// one instance of the module, dropped after it.
class GrowingMemory {
 public:
  // `size` more bytes, or null when the memory cannot grow that far.
  unsigned char* Take(std::size_t size);
  // Whether `block` of `size` bytes ends at the top and can grow in place to
  // `newSize` (it then does).
  bool GrowInPlace(const unsigned char* block, std::size_t size, std::size_t newSize);

 private:
  bool Reach(std::size_t top);
  std::size_t top_ = 0;  // 0 until the first take
};

// A file of the folder, or standard output.
struct MemoryFile {
  static constexpr std::size_t kNameRoom = 255;
  char name[kNameRoom + 1];  // empty when the entry is free
  unsigned char* data;
  std::size_t size;
  std::size_t capacity;
};

// Why the page's file was not added: one cause each, which the page tells.
enum class Refusal {
  kNone = 0,
  kNotAName = 1,    // empty, only dots ("." and ".." name folders), or holds a NUL
  kFolderPart = 2,  // holds "\\", "/" or ":": a subfolder or a drive
  kTooLong = 3,     // longer than MemoryFile::kNameRoom
  kGivenTwice = 4,  // there already, in any case
  kFolderFull = 5,  // kMaxFiles files there already
  kNoMemory = 6,    // the module's memory cannot hold its bytes
};

class WasmHost final : public Host {
 public:
  static constexpr std::size_t kMaxFiles = 64;
  // The command tail: as many bytes as the PSP holds.
  static constexpr std::size_t kTailRoom = 0x7F;

  // A new file of `size` bytes, for the page to fill; null when it cannot
  // be added, with LastRefusal() saying why.
  unsigned char* AddFile(std::string_view name, std::size_t size);
  Refusal LastRefusal() const { return refusal_; }
  const MemoryFile& File(std::size_t index) const { return files_[index]; }
  const MemoryFile& Stdout() const { return stdout_; }
  // The run's exit status, -1 while it runs.
  int Status() const { return status_; }

  int OpenRead(std::string_view name, FileRole role, Handle* handle) override;
  int Create(std::string_view name, Handle like, Handle* handle) override;
  int Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override;
  int Write(Handle handle, const unsigned char* data, std::size_t size) override;
  int Commit(Handle handle) override;
  int Close(Handle handle) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Delete(std::string_view name) override;
  int CommitFolder(std::string_view name) override;
  void* Resize(void* block, std::size_t size) override;
  int WriteStdout(std::string_view text) override;
  void ShowName(char* name, std::size_t size) override;
  [[noreturn]] void Exit(int status) override;

 private:
  struct Stream {
    MemoryFile* file;  // null when the slot is free
    std::size_t pos;
    bool writing;
  };
  static constexpr int kMaxStreams = 8;

  // The entry named `name` (a name of the folder itself, already checked),
  // in any case; null when there is none.
  MemoryFile* Find(std::string_view name);
  MemoryFile* FreeEntry();
  // The lowest free stream, or -1.
  int FreeStream() const;
  bool Append(MemoryFile& file, const unsigned char* data, std::size_t size);
  bool IsReading(const MemoryFile* file) const;

  GrowingMemory memory_;
  MemoryFile files_[kMaxFiles] = {};
  MemoryFile stdout_ = {};
  Stream streams_[kMaxStreams] = {};
  unsigned char* block_ = nullptr;  // the run's growing block
  std::size_t blockSize_ = 0;
  int status_ = -1;
  Refusal refusal_ = Refusal::kNone;  // of the last AddFile
};

// The one folder of the module's run.
WasmHost& Folder();

}  // namespace host
