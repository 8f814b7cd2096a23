// SPDX-License-Identifier: MIT
// A DOS in memory for the DOS host (src/host/dos/) to run whole upgrades
// over, with no DOS: its drive C:, its standard output, and how much its
// disk can still store.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/dos/dos_host.h"
#include "host/host.h"
#include "support/in_process.h"
#include "support/memory_host.h"
#include "support/whole_runs.h"

namespace testing_host {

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
  [[noreturn]] void Exit(int status) override { host::EndThisRun(status); }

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

// A whole upgrade of SHELL\MY by the DOS host over `dos`, whose memory is
// an arena that goes with the call.
inline int RunDos(MemoryDos& dos) {
  static unsigned char memory[20000];
  host::DosHost dosHost(dos, host::Arena(memory, sizeof memory));
  return RunInProcess(dosHost, " SHELL\\MY");
}

inline MemoryDos DosWith(const WholeRun& run) {
  MemoryDos dos;
  dos.files["C:\\SHELL"].attributes = host::kDirectory;
  for (const auto& [name, data] : run.files) dos.files["C:\\SHELL\\" + name].data = data;
  return dos;
}

// Whether the last line of standard output, the one a stop writes, starts
// with `start`; a legacy file's lines before it are the run's messages.
inline bool LastLineStartsWith(const std::string& out, const std::string& start) {
  std::size_t end = out.size() >= 2 ? out.rfind("\r\n", out.size() - 3) : std::string::npos;
  std::size_t from = end == std::string::npos ? 0 : end + 2;
  return out.compare(from, start.size(), start) == 0;
}

}  // namespace testing_host
