// SPDX-License-Identifier: MIT
// A file system in memory that fails one chosen file operation.
#pragma once

#include <map>
#include <string>

#include "support/memory_host.h"

namespace testing_host {

class FaultHost : public MemoryHost {
 public:
  // Fails the `failAt`-th file operation (counting from 1) with `error`;
  // 0 fails none and only counts.
  FaultHost(int failAt, int error) : failAt_(failAt), error_(error) {}

  int operations() const { return count_; }
  // What the failed operation was, as "Open NAME", "Read NAME", "Close
  // NAME", ...; empty when none failed.
  const std::string& failed() const { return failed_; }
  // The file operations made after the failed one.
  int operationsAfterFailure() const { return failed_.empty() ? 0 : count_ - failAt_; }
  // A rename or delete of a file that was still open, as "Rename NAME";
  // empty when there was none.
  const std::string& touchedOpenFile() const { return touchedOpen_; }

  int OpenFolder(std::string_view name, const host::MadeNames& made) override;
  int OpenRead(std::string_view name, host::FileRole role, host::Handle* handle) override;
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
  void CheckClosed(const std::string& what, std::string_view name);

  int failAt_;
  int error_;
  int count_ = 0;
  std::string failed_;
  std::map<host::Handle, std::string> open_;  // the name each open handle was opened by
  std::string touchedOpen_;
};

}  // namespace testing_host
