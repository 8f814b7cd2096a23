// SPDX-License-Identifier: MIT
// The folder of a name walked one component at a time, and names matched ignoring case.
#include "host/linux/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/host.h"
#include "host/linux/errors.h"
#include "host/linux/owner_rights.h"
#include "host/spelling.h"

namespace host::on_linux {

namespace {

bool Exists(int folder, const std::string& leaf) {
  struct stat st;
  return fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsLink(int folder, const std::string& leaf) {
  struct stat st;
  return fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string FirstMatch(int folder, std::string_view leaf) {
  std::vector<std::string> matches = AllMatches(folder, leaf);
  return matches.empty() ? std::string() : matches.front();
}

int OpenFolderAt(int at, const char* path, int extra) {
  int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra);
  if (fd < 0 && errno == EACCES) fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
  return fd;
}

int WalkToFolder(std::string_view folder, bool guardLinks, int* fd, std::string* why,
                 bool asTyped) {
  *fd = -1;
  std::size_t start = 0;
  bool absolute = !folder.empty() && folder[0] == '/';
  if (absolute) start = 1;
  // The components, matched as typed where that name exists.
  std::vector<std::string> components;
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    // An empty component ("a//b") names the same folder.
    if (end > start) components.emplace_back(folder.substr(start, end - start));
    start = end + 1;
  }
  int parent = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return DosError(errno);
  bool guarded = guardLinks && OthersCanWrite(parent);
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string& component = components[i];
    if (!asTyped && component != "." && component != ".." && !Exists(parent, component)) {
      std::string match = FirstMatch(parent, component);
      if (!match.empty()) component = match;
    }
    bool last = i + 1 == components.size();
    int extra = guarded ? O_NOFOLLOW : 0;
    int next = last ? OpenFolderAt(parent, component.c_str(), extra)
                    : openat(parent, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
    int error = errno;
    if (next < 0 && guarded && IsLink(parent, component)) {
      close(parent);
      *why = "a symbolic link in the path (" + component +
             ") in a folder others can write, not followed";
      return kPathNotFound;
    }
    close(parent);
    if (next < 0) return error == ENOENT && !asTyped ? kPathNotFound : DosError(error);
    parent = next;
    guarded = guarded || (guardLinks && OthersCanWrite(parent));
  }
  if (components.empty()) {
    // The starting folder itself, for reading.
    int opened = OpenFolderAt(parent, ".", 0);
    int error = errno;
    close(parent);
    if (opened < 0) return DosError(error);
    parent = opened;
  }
  *fd = parent;
  return 0;
}

std::vector<std::string> AllMatches(int folder, std::string_view leaf) {
  std::vector<std::string> found;
  int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return found;
  // Read straight from the descriptor: it was just opened as a folder and
  // closed on exec, which is all a directory stream would look at it again
  // for. A read that fails ends the listing, as for the stream.
  std::vector<char> block(32768);
  for (;;) {
    ssize_t got = getdents64(listing, block.data(), block.size());
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block.data() + at);
      if (SameIgnoringCase(entry->d_name, leaf)) found.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  close(listing);
  std::sort(found.begin(), found.end());
  return found;
}

HostName SplitName(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  // "/X" is X in the root folder, whose name is "/".
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

std::string MatchInFolder(int folder, std::string_view leaf, struct stat* entry, bool* seen) {
  std::string exact(leaf);
  if (exact.empty()) return exact;
  struct stat st;
  if (fstatat(folder, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (entry != nullptr) *entry = st;
    if (seen != nullptr) *seen = true;
    return exact;
  }
  return FirstMatch(folder, leaf);
}

}  // namespace host::on_linux
