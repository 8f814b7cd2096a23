// SPDX-License-Identifier: MIT
// The upgrade's file operations made of DOS calls.
#include "host/dos/dos_host.h"

namespace host {

namespace {

// A single read or write moves at most this much.
constexpr std::size_t kMaxChunk = 0xFFF0;
constexpr Handle kStdout = 1;

// A name as DOS takes it: cut at kMaxName characters, ended by a NUL, and each
// "/" turned into the backslash that every DOS file system takes as the
// folder separator (a folder that DOSBox mounts takes "/" as a character).
struct DosName {
  explicit DosName(std::string_view name) {
    std::size_t n = name.size() < kMaxName ? name.size() : kMaxName;
    for (std::size_t i = 0; i < n; ++i) text[i] = name[i] == '/' ? '\\' : name[i];
    text[n] = '\0';
  }
  char text[kMaxName + 1];
};

void CopyTrueName(const TrueNameBuffer& from, TrueNameBuffer& to) {
  for (std::size_t i = 0; i < sizeof to; ++i) to[i] = from[i];
}

}  // namespace

int DosHost::OpenRead(std::string_view name, FileRole /*role*/, Handle* handle) {
  Reader* slot = nullptr;
  for (Reader& reader : readers_) {
    if (reader.handle < 0) slot = &reader;
  }
  if (slot == nullptr) return kTooManyOpenFiles;
  DosName path(name);
  Handle opened;
  if (int error = dos_.Open(path.text, &opened)) return error;
  slot->handle = opened;
  // Without its true name the file counts as any name (see Create).
  if (dos_.TrueName(path.text, slot->trueName) != 0) slot->trueName[0] = '\0';
  *handle = opened;
  return 0;
}

int DosHost::AttributesOf(Handle like, unsigned* attributes) {
  *attributes = 0;
  for (const Reader& reader : readers_) {
    if (reader.handle == like && like >= 0 && reader.trueName[0] != '\0') {
      if (int error = dos_.GetAttributes(reader.trueName, attributes)) return error;
      *attributes &= kKeptAttributes;
    }
  }
  return 0;
}

int DosHost::Create(std::string_view name, Handle like, Handle* handle) {
  // DOS files have no owner and no permissions, and DOS has no links. It
  // empties a file this process has open as readily as any other: the name
  // is compared with the files open for reading before anything is emptied.
  DosName path(name);
  TrueNameBuffer trueName;
  if (int error = dos_.TrueName(path.text, trueName)) return error;
  for (const Reader& reader : readers_) {
    if (reader.handle >= 0 &&
        (reader.trueName[0] == '\0' || SameTrueName(reader.trueName, trueName))) {
      return kAccessDenied;
    }
  }
  // Not every DOS refuses to empty a read-only file (DOSBox's FAT driver
  // empties and reuses it, attribute and all), and a folder there is no file
  // to write: both are refused as DOS itself refuses them. A name that does
  // not exist yet is left to the create.
  unsigned existing = 0;
  if (dos_.GetAttributes(path.text, &existing) == 0 && (existing & (kReadOnly | kDirectory))) {
    return kAccessDenied;
  }
  if (writer_.handle >= 0) return kTooManyOpenFiles;
  unsigned attributes;
  if (int error = AttributesOf(like, &attributes)) return error;
  Handle created;
  if (int error = dos_.Create(path.text, &created)) return error;
  writer_ = Writer{};
  writer_.handle = created;
  CopyTrueName(trueName, writer_.trueName);
  writer_.attributes = attributes;
  *handle = created;
  return 0;
}

int DosHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  std::uint16_t n = 0;
  auto chunk = std::uint16_t(size < kMaxChunk ? size : kMaxChunk);
  if (int error = dos_.Read(handle, buffer, chunk, &n)) return error;
  *got = n;
  return 0;
}

DosHost::Writer* DosHost::FindWriter(Handle handle) {
  return handle >= 0 && writer_.handle == handle ? &writer_ : nullptr;
}

int DosHost::WriteAll(Handle handle, const unsigned char* data, std::size_t size, Writer* writer) {
  while (size > 0) {
    // A write of 0 bytes would cut the file here.
    auto chunk = std::uint16_t(size < kMaxChunk ? size : kMaxChunk);
    std::uint16_t written = 0;
    if (int error = dos_.Write(handle, data, chunk, &written)) return error;
    if (written < chunk) return kDiskWriteError;
    if (writer != nullptr) writer->written += chunk;
    data += chunk;
    size -= chunk;
  }
  return 0;
}

int DosHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  return WriteAll(handle, data, size, FindWriter(handle));
}

int DosHost::Commit(Handle handle) {
  // From DOS 3.3 on: writes the file's buffers and its folder entry, as a
  // close would, and keeps the file open.
  if (int error = dos_.Commit(handle)) return error;
  if (Writer* writer = FindWriter(handle)) writer->committed = true;
  return 0;
}

// A drive that buffers what is written (DOSBox's host folders, a network
// redirector) may fail to store it at the close and still report success,
// at the commit and at the close alike. A fresh open shows what the file
// really holds; less than was written is a disk write error, as a short
// write is, and the file keeps its name.
int DosHost::CheckHoldsAll(const Writer& writer) {
  Handle check;
  if (int error = dos_.Open(writer.trueName, &check)) return error;
  std::uint32_t size = 0;
  int error = dos_.SeekToEnd(check, &size);
  int closed = dos_.Close(check);
  if (error != 0) return error;
  if (closed != 0) return closed;
  return size < writer.written ? kDiskWriteError : 0;
}

// The new file takes the option file's attributes once it is complete and
// closed (GiveAttributesAfterClose).
int DosHost::CloseWriter(Writer& writer) {
  Writer closing = writer;
  writer.handle = -1;
  if (int error = dos_.Close(closing.handle)) return error;
  if (int error = CheckHoldsAll(closing)) return error;
  return GiveAttributesAfterClose(dos_, closing.trueName, closing.attributes, closing.committed);
}

int DosHost::Close(Handle handle) {
  if (Writer* writer = FindWriter(handle)) return CloseWriter(*writer);
  for (Reader& reader : readers_) {
    if (reader.handle == handle) reader.handle = -1;
  }
  return dos_.Close(handle);
}

int DosHost::Rename(std::string_view from, std::string_view to) {
  // DOS never replaces: an existing `to` is access denied.
  DosName oldName(from), newName(to);
  return dos_.Rename(oldName.text, newName.text);
}

// The run's own intermediate file: a read-only, hidden or system one is
// made plain and deleted (DeleteOwnFile).
int DosHost::Delete(std::string_view name) {
  DosName path(name);
  return DeleteOwnFile(dos_, path.text, kKeptAttributes, 0);
}

int DosHost::CommitFolder(std::string_view) {
  // A disk reset writes every changed sector DOS holds, the folder's among
  // them, and a disk cache (SMARTDRV) writes its own with it.
  dos_.ResetDisk();
  return 0;
}

void* DosHost::Resize(void* block, std::size_t size) {
  return arena_.Resize(block, size);
}

int DosHost::WriteStdout(std::string_view text) {
  return WriteAll(kStdout, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                  nullptr);
}

void DosHost::ShowName(char*, std::size_t) {
  // A DOS name is shown as typed.
}

void DosHost::Exit(int status) {
  dos_.Exit(status);
  __builtin_unreachable();  // the attribute does not pass through a virtual call
}

}  // namespace host
