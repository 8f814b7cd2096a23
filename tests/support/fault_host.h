// SPDX-License-Identifier: MIT
// A file system in memory that fails one chosen file operation.
#pragma once

#include <string>

#include "support/memory_host.h"

namespace testing_host {

class FaultHost : public MemoryHost {
 public:
  // Fails the `failAt`-th file operation (counting from 1) with `error`;
  // 0 fails none and only counts.
  FaultHost(int failAt, int error) : failAt_(failAt), error_(error) {}

  int operations() const { return count_; }
  // What the failed operation was, as "Open NAME", "Read", ...; empty when
  // none failed.
  const std::string& failed() const { return failed_; }

  int OpenRead(std::string_view name, host::Handle* handle) override;
  int Create(std::string_view name, host::Handle like, host::Handle* handle) override;
  int Read(host::Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) override;
  int Write(host::Handle handle, const unsigned char* data, std::size_t size) override;
  int Commit(host::Handle handle) override;
  int Close(host::Handle handle) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Delete(std::string_view name) override;
  int CommitFolder(std::string_view name) override;

 private:
  bool Fails(std::string what);

  int failAt_;
  int error_;
  int count_ = 0;
  std::string failed_;
};

}  // namespace testing_host
