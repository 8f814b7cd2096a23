// SPDX-License-Identifier: MIT
// The folder in the module's memory that the page lays out and reads back.
#include "host/wasm/wasm_host.h"

#include <cstring>

// Where the linker ends the data and the stack.
extern "C" unsigned char __heap_base;

namespace host {

namespace {

constexpr std::size_t kPage = 64 * 1024;
constexpr std::size_t kAlign = 16;
// A file that grows takes at least this much at a time.
constexpr std::size_t kSmallestFile = 4096;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || Upper(a[i]) != Upper(b[i])) return false;
  }
  return b[i] == '\0';
}

// `name` made the name in the folder, without the root's "\\" (or "/"):
// the folder is the root of its drive. A dot that ends the name is dropped,
// as DOS drops it: "MY." names MY. False when what is left holds a folder
// part, which names a folder the run's folder does not have: a subfolder or
// a drive.
bool InFolder(std::string_view& name) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.remove_prefix(1);
  if (name.size() > 1 && name.back() == '.' && name[name.size() - 2] != '.') name.remove_suffix(1);
  return name.find_first_of("\\/:") == std::string_view::npos;
}

// Whether `name` can name a file of the folder: not empty, not too long, and
// not only dots, as "." and ".." name folders.
bool FileName(std::string_view name) {
  return !name.empty() && name.size() <= MemoryFile::kNameRoom &&
         name.find_first_not_of('.') != std::string_view::npos;
}

// The name as DOS creates it: in upper case.
void SetName(MemoryFile& file, std::string_view name, bool upper) {
  for (std::size_t i = 0; i < name.size(); ++i) file.name[i] = upper ? Upper(name[i]) : name[i];
  file.name[name.size()] = '\0';
}

}  // namespace

bool GrowingMemory::Reach(std::size_t top) {
  std::size_t have = __builtin_wasm_memory_size(0) * kPage;
  if (top > have) {
    std::size_t pages = (top - have + kPage - 1) / kPage;
    if (__builtin_wasm_memory_grow(0, pages) == std::size_t(-1)) return false;
  }
  top_ = top;
  return true;
}

unsigned char* GrowingMemory::Take(std::size_t size) {
  if (top_ == 0) top_ = reinterpret_cast<std::size_t>(&__heap_base);
  std::size_t start = (top_ + kAlign - 1) & ~(kAlign - 1);
  if (size > std::size_t(-1) - start || !Reach(start + size)) return nullptr;
  return reinterpret_cast<unsigned char*>(start);
}

bool GrowingMemory::GrowInPlace(const unsigned char* block, std::size_t size, std::size_t newSize) {
  std::size_t start = reinterpret_cast<std::size_t>(block);
  if (block == nullptr || start + size != top_ || newSize > std::size_t(-1) - start) return false;
  return newSize <= size || Reach(start + newSize);
}

MemoryFile* WasmHost::Find(std::string_view name) {
  for (MemoryFile& file : files_) {
    if (file.name[0] != '\0' && SameName(name, file.name)) return &file;
  }
  return nullptr;
}

MemoryFile* WasmHost::FreeEntry() {
  for (MemoryFile& file : files_) {
    if (file.name[0] == '\0') return &file;
  }
  return nullptr;
}

int WasmHost::FreeStream() const {
  for (int i = 0; i < kMaxStreams; ++i) {
    if (streams_[i].file == nullptr) return i;
  }
  return -1;
}

bool WasmHost::IsReading(const MemoryFile* file) const {
  for (const Stream& stream : streams_) {
    if (stream.file == file && !stream.writing) return true;
  }
  return false;
}

bool WasmHost::Append(MemoryFile& file, const unsigned char* data, std::size_t size) {
  if (size > file.capacity - file.size) {
    if (size > std::size_t(-1) / 2 - file.size) return false;
    std::size_t need = file.size + size;
    std::size_t capacity = file.capacity * 2 > need ? file.capacity * 2 : need;
    if (capacity < kSmallestFile) capacity = kSmallestFile;
    if (memory_.GrowInPlace(file.data, file.capacity, capacity)) {
      file.capacity = capacity;
    } else {
      unsigned char* grown = memory_.Take(capacity);
      if (grown == nullptr) return false;
      if (file.size > 0) std::memcpy(grown, file.data, file.size);
      file.data = grown;
      file.capacity = capacity;
    }
  }
  if (size > 0) std::memcpy(file.data + file.size, data, size);
  file.size += size;
  return true;
}

unsigned char* WasmHost::AddFile(std::string_view name, std::size_t size) {
  refusal_ = Refusal::kNone;
  if (name.size() > MemoryFile::kNameRoom)
    refusal_ = Refusal::kTooLong;
  else if (name.find_first_of("\\/:") != std::string_view::npos)
    refusal_ = Refusal::kFolderPart;
  else if (!FileName(name) || name.find('\0') != std::string_view::npos)
    refusal_ = Refusal::kNotAName;
  else if (Find(name) != nullptr)
    refusal_ = Refusal::kGivenTwice;
  if (refusal_ != Refusal::kNone) return nullptr;
  MemoryFile* file = FreeEntry();
  // At least one byte, so that an empty file's bytes have an address too.
  unsigned char* data = file == nullptr ? nullptr : memory_.Take(size > 0 ? size : 1);
  if (data == nullptr) {
    refusal_ = file == nullptr ? Refusal::kFolderFull : Refusal::kNoMemory;
    return nullptr;
  }
  *file = MemoryFile{};
  SetName(*file, name, false);
  file->data = data;
  file->size = size;
  file->capacity = size;
  return data;
}

int WasmHost::OpenRead(std::string_view name, FileRole /*role*/, Handle* handle) {
  if (!InFolder(name)) return kPathNotFound;
  MemoryFile* file = Find(name);
  if (file == nullptr) return kFileNotFound;
  int slot = FreeStream();
  if (slot < 0) return kTooManyOpenFiles;
  streams_[slot] = Stream{file, 0, false};
  *handle = slot;
  return 0;
}

int WasmHost::Create(std::string_view name, Handle, Handle* handle) {
  if (!InFolder(name)) return kPathNotFound;
  if (!FileName(name)) return kAccessDenied;
  // Never empties a file this run has open, as the DOS host does not.
  MemoryFile* file = Find(name);
  if (file != nullptr) {
    for (const Stream& stream : streams_) {
      if (stream.file == file) return kAccessDenied;
    }
  }
  int slot = FreeStream();
  if (slot < 0) return kTooManyOpenFiles;
  if (file == nullptr) {
    // A full folder, as a full DOS root folder, refuses a new entry.
    file = FreeEntry();
    if (file == nullptr) return kAccessDenied;
    *file = MemoryFile{};
    SetName(*file, name, true);
  }
  // An existing file keeps its name and its room.
  file->size = 0;
  streams_[slot] = Stream{file, 0, true};
  *handle = slot;
  return 0;
}

int WasmHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  Stream& stream = streams_[handle];
  std::size_t left = stream.file->size - stream.pos;
  std::size_t n = size < left ? size : left;
  if (n > 0) std::memcpy(buffer, stream.file->data + stream.pos, n);
  stream.pos += n;
  *got = n;
  return 0;
}

int WasmHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  // A file that cannot grow is a full disk.
  return Append(*streams_[handle].file, data, size) ? 0 : kDiskWriteError;
}

int WasmHost::Commit(Handle) {
  return 0;
}

int WasmHost::Close(Handle handle) {
  streams_[handle].file = nullptr;
  return 0;
}

int WasmHost::Rename(std::string_view from, std::string_view to) {
  if (!InFolder(from) || !InFolder(to)) return kPathNotFound;
  MemoryFile* file = Find(from);
  if (file == nullptr) return kFileNotFound;
  // Never replaces, as DOS: an existing `to` is access denied.
  if (Find(to) != nullptr || !FileName(to)) return kAccessDenied;
  SetName(*file, to, true);
  return 0;
}

int WasmHost::Delete(std::string_view name) {
  if (!InFolder(name)) return kPathNotFound;
  MemoryFile* file = Find(name);
  if (file == nullptr) return kFileNotFound;
  if (IsReading(file)) return kAccessDenied;
  file->name[0] = '\0';
  return 0;
}

int WasmHost::CommitFolder(std::string_view) {
  return 0;
}

void* WasmHost::Resize(void* block, std::size_t size) {
  auto* old = static_cast<unsigned char*>(block);
  if (old != block_) return nullptr;
  if (size == 0) {
    block_ = nullptr;
    blockSize_ = 0;
    return nullptr;
  }
  if (size <= blockSize_ || memory_.GrowInPlace(old, blockSize_, size)) {
    if (size > blockSize_) blockSize_ = size;
    return old;
  }
  unsigned char* grown = memory_.Take(size);
  if (grown == nullptr) return nullptr;
  if (blockSize_ > 0) std::memcpy(grown, old, blockSize_);
  block_ = grown;
  blockSize_ = size;
  return grown;
}

int WasmHost::WriteStdout(std::string_view text) {
  return Append(stdout_, reinterpret_cast<const unsigned char*>(text.data()), text.size())
             ? 0
             : kDiskWriteError;
}

void WasmHost::ShowName(char*, std::size_t) {
  // A DOS name is shown as typed.
}

void WasmHost::Exit(int status) {
  // The page reads the status, standard output and the folder from the
  // memory after the trap; nothing of the run is unwound.
  status_ = status;
  __builtin_trap();
}

WasmHost& Folder() {
  static constinit WasmHost folder;
  return folder;
}

}  // namespace host
