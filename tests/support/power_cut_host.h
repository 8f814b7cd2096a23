// SPDX-License-Identifier: MIT
// A file system in memory that loses its power at a chosen file operation,
// and the disks that may be found after it.
//
// The disk model: what was synced stays. A file's data written since its
// last sync (Commit) may be lost, or cut after any one of its writes. The
// folder's operations (create, rename, delete) since its last sync
// (CommitFolder of a file in it) stay in order up to some point: any first
// few of them reached the disk, the rest did not. Data and folder are
// independent of each other.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/memory_host.h"

namespace testing_host {

class PowerCutHost : public MemoryHost {
 public:
  // The status a run ends with when the power goes.
  static constexpr int kPowerCut = -1;

  // The power goes just before the `cutAt`-th file operation (counting from
  // 1); 0 keeps it on and only counts. With `ignoreSyncs` nothing is ever
  // synced, as on a host whose syncs do nothing.
  PowerCutHost(int cutAt, bool ignoreSyncs) : cutAt_(cutAt), ignoreSyncs_(ignoreSyncs) {}

  // Takes the files laid so far as being on the disk; called before the run.
  void Settle();
  int operations() const { return count_; }

  // Each disk that may be found now, as names and their bytes.
  using Disk = std::map<std::string, std::string>;
  void ForEachDisk(const std::function<void(const Disk&)>& visit) const;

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
  // One change of a file's data since its last sync: emptied, or written.
  struct Change {
    bool empties;
    std::string bytes;
  };
  struct File {
    std::string synced;
    std::vector<Change> unsynced;
  };
  // One change of the folder since its last sync; `file` for a create.
  struct FolderChange {
    enum class Kind { kCreate, kRename, kDelete } kind;
    std::string name, to;
    std::size_t file;
  };
  using Folder = std::map<std::string, std::size_t>;  // name -> file

  // Counts the operation; the power goes before the chosen one.
  void Operation();
  static std::string Applied(std::string bytes, const std::vector<Change>& changes,
                             std::size_t count);
  static void Apply(Folder& folder, const FolderChange& change);

  int cutAt_;
  bool ignoreSyncs_;
  int count_ = 0;
  std::vector<File> files_;                      // by number
  Folder now_;                                   // the folder as the run sees it
  Folder synced_;                                // the folder at its last sync
  std::vector<FolderChange> unsynced_;           // in order
  std::map<host::Handle, std::size_t> writing_;  // handle -> file
};

}  // namespace testing_host
