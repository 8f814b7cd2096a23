// SPDX-License-Identifier: MIT
#include "support/power_cut_host.h"

namespace testing_host {

namespace {
// Create, Rename and Delete cut their names here before using them as folder keys, so names that
// differ only past host::kMaxName characters are one entry.
std::string Cut(std::string_view name) {
  return std::string(name.substr(0, host::kMaxName));
}

// The folder part of a DOS name: everything up to its last \ or :, if any.
std::string FolderOf(std::string_view name) {
  // The separator stays in the result: "C:X" gives "C:" and "C:\X" gives "C:\", two different
  // folders. A bare name gives an empty folder.
  std::size_t end = name.find_last_of("\\:");
  return std::string(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
}
}  // namespace

// Rebuilds the file table and drops pending changes, but keeps count_ and writing_. File numbers
// held by handles opened earlier would no longer match.
void PowerCutHost::Settle() {
  files_.clear();
  now_.clear();
  unsynced_.clear();
  for (const auto& [name, bytes] : files) {
    now_[name] = files_.size();
    files_.push_back({bytes, {}});
  }
  synced_ = now_;
}

// Each override calls this first, so the operation at which the power goes changes neither the
// model nor MemoryHost.
void PowerCutHost::Operation() {
  // The run stops where it stands, as at its end, but with no Exit: the
  // power took the host with it.
  if (++count_ == cutAt_) host::EndThisRun(kPowerCut);
}

// Replays the first `count` changes over a copy of the synced bytes. With "old" synced, then
// emptied, then "ab" written, counts 0, 1 and 2 give "old", "" and "ab".
std::string PowerCutHost::Applied(std::string bytes, const std::vector<Change>& changes,
                                  std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (changes[i].empties) bytes.clear();
    bytes += changes[i].bytes;
  }
  return bytes;
}

void PowerCutHost::Apply(Folder& folder, const FolderChange& change) {
  switch (change.kind) {
    case FolderChange::Kind::kCreate: folder[change.name] = change.file; break;
    case FolderChange::Kind::kRename: {
      // The number is read before the erase, and the new name is set after it, so renaming a name
      // to itself keeps the entry. A missing name makes at() throw.
      std::size_t file = folder.at(change.name);
      folder.erase(change.name);
      folder[change.to] = file;
      break;
    }
    // Only the name goes; the record in files_ stays, because synced_ may still point to it.
    case FolderChange::Kind::kDelete: folder.erase(change.name); break;
  }
}

void PowerCutHost::ForEachDisk(const std::function<void(const Disk&)>& visit) const {
  Folder folder = synced_;
  for (std::size_t kept = 0;; ++kept) {
    // The folder with its first `kept` unsynced changes; then every choice
    // of how much of each of its files' unsynced data reached the disk.
    std::vector<std::pair<std::string, std::size_t>> entries(folder.begin(), folder.end());
    // Each cut[i] runs from 0 to the file's number of unsynced changes, so files with 1 and 2 of
    // them give 2 * 3 = 6 disks.
    std::vector<std::size_t> cut(entries.size(), 0);
    for (;;) {
      Disk disk;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const File& file = files_[entries[i].second];
        disk[entries[i].first] = Applied(file.synced, file.unsynced, cut[i]);
      }
      visit(disk);
      // Counts like an odometer: full positions return to 0 and the next one advances. With no
      // entries, i equals the size at once, after one visit of an empty disk.
      std::size_t i = 0;
      while (i < entries.size() && cut[i] == files_[entries[i].second].unsynced.size())
        cut[i++] = 0;
      if (i == entries.size()) break;
      ++cut[i];
    }
    // Tested after the visits, so the folder with all its changes is visited too.
    if (kept == unsynced_.size()) break;
    Apply(folder, unsynced_[kept]);
  }
}

int PowerCutHost::OpenRead(std::string_view name, host::FileRole role, host::Handle* handle) {
  Operation();
  return MemoryHost::OpenRead(name, role, handle);
}

int PowerCutHost::Create(std::string_view name, host::Handle like, host::Handle* handle) {
  Operation();
  int error = MemoryHost::Create(name, like, handle);
  if (error != 0) return error;
  std::string key = Cut(name);
  auto existing = now_.find(key);
  if (existing != now_.end()) {
    // The name already exists, so this is a change of data, not of the folder: the old bytes may
    // still be found until a Commit.
    files_[existing->second].unsynced.push_back({true, {}});
  } else {
    now_[key] = files_.size();
    unsynced_.push_back({FolderChange::Kind::kCreate, key, {}, files_.size()});
    files_.push_back({});
  }
  // The handle is tied to the file's number, not its name, so writes after a rename still reach
  // the same file.
  writing_[*handle] = now_[key];
  return 0;
}

int PowerCutHost::Read(host::Handle handle, unsigned char* buffer, std::size_t size,
                       std::size_t* got) {
  Operation();
  return MemoryHost::Read(handle, buffer, size, got);
}

int PowerCutHost::Write(host::Handle handle, const unsigned char* data, std::size_t size) {
  Operation();
  int error = MemoryHost::Write(handle, data, size);
  // Each successful write is one change, so a cut falls between writes, never inside one.
  if (error == 0)
    files_[writing_.at(handle)].unsynced.push_back(
        {false, std::string(reinterpret_cast<const char*>(data), size)});
  return error;
}

int PowerCutHost::Commit(host::Handle handle) {
  Operation();
  if (!ignoreSyncs_) {
    // Makes only the bytes durable; a newly created name still needs CommitFolder.
    File& file = files_[writing_.at(handle)];
    file.synced = Applied(file.synced, file.unsynced, file.unsynced.size());
    file.unsynced.clear();
  }
  return MemoryHost::Commit(handle);
}

int PowerCutHost::Close(host::Handle handle) {
  Operation();
  writing_.erase(handle);
  return MemoryHost::Close(handle);
}

int PowerCutHost::Rename(std::string_view from, std::string_view to) {
  Operation();
  int error = MemoryHost::Rename(from, to);
  if (error != 0) return error;
  FolderChange change{FolderChange::Kind::kRename, Cut(from), Cut(to), 0};
  Apply(now_, change);
  unsynced_.push_back(change);
  return 0;
}

int PowerCutHost::Delete(std::string_view name) {
  Operation();
  int error = MemoryHost::Delete(name);
  if (error != 0) return error;
  FolderChange change{FolderChange::Kind::kDelete, Cut(name), {}, 0};
  Apply(now_, change);
  unsynced_.push_back(change);
  return 0;
}

int PowerCutHost::CommitFolder(std::string_view name) {
  Operation();
  if (!ignoreSyncs_) {
    // Only that folder's changes reach the disk; any others stay pending.
    std::string folder = FolderOf(Cut(name));
    // Keeps the remaining changes in their order, which ForEachDisk relies on when it replays them
    // one by one.
    std::vector<FolderChange> others;
    for (const FolderChange& change : unsynced_) {
      if (FolderOf(change.name) == folder)
        Apply(synced_, change);
      else
        others.push_back(change);
    }
    unsynced_ = std::move(others);
  }
  return MemoryHost::CommitFolder(name);
}

}  // namespace testing_host
