// SPDX-License-Identifier: MIT
#include "host/dos_host.h"

#include <cstdint>

namespace host {

namespace {

// Set by the start file and the linker script.
extern "C" {
extern const unsigned char dos_psp_tail[];  // offset 80h of the PSP
extern unsigned char dos_arena_start[];     // the first byte past the data
extern std::uint16_t dos_stack_floor;       // the lowest byte of the stack
// The int 23h and int 24h handlers (code labels) and what the second one
// records: it sets dos_critical_seen and keeps DI, whose low byte is the
// critical-error code.
extern const char dos_on_break[];
extern const char dos_on_critical[];
extern volatile std::uint8_t dos_critical_seen;
extern volatile std::uint16_t dos_critical_di;
}

// A single read or write moves at most this much.
constexpr std::size_t kMaxChunk = 0xFFF0;
constexpr Handle kStdout = 1;

// The registers of an int 21h call; DS and ES are the program's segment.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// Everything lies in the one 64 KiB segment: an address is its offset.
std::uint16_t Offset(const void* p) {
  return std::uint16_t(reinterpret_cast<std::uintptr_t>(p));
}

// Calls int 21h: 0, or the error number when the call fails.
int Int21(Regs& r) {
  dos_critical_seen = 0;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di)
               :
               : "memory");
  if (!carry) return 0;
  return DosError(r.ax, dos_critical_seen != 0, dos_critical_di);
}

int Call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  return Int21(r);
}

// A name as DOS takes it: as typed, cut at 79 characters, ended by a NUL.
struct DosName {
  explicit DosName(std::string_view name) {
    std::size_t n = name.size() < kMaxName ? name.size() : kMaxName;
    for (std::size_t i = 0; i < n; ++i) text[i] = name[i];
    text[n] = '\0';
  }
  char text[kMaxName + 1];
};

// The true name of `name` (function 60h): the full path DOS means by it,
// with the drive, the folders of SUBST and JOIN, and "." and ".." resolved.
int TrueName(const DosName& name, char (&trueName)[128]) {
  Regs r;
  r.ax = 0x6000;
  r.si = Offset(name.text);
  r.di = Offset(trueName);
  return Int21(r);
}

int WriteAll(Handle handle, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    // A write of 0 bytes would cut the file here.
    auto chunk = std::uint16_t(size < kMaxChunk ? size : kMaxChunk);
    Regs r;
    r.ax = 0x4000;
    r.bx = std::uint16_t(handle);
    r.cx = chunk;
    r.dx = Offset(data);
    if (int error = Int21(r)) return error;
    if (r.ax < chunk) return kDiskWriteError;
    data += chunk;
    size -= chunk;
  }
  return 0;
}

}  // namespace

std::string_view CommandTail() {
  static char tail[0x80];
  std::string_view raw = PspTail(dos_psp_tail);
  for (std::size_t i = 0; i < raw.size(); ++i) tail[i] = raw[i];
  return {tail, raw.size()};
}

DosHost::DosHost()
    : arena_(dos_arena_start, std::size_t(dos_stack_floor - Offset(dos_arena_start))) {
  Call(0x2523, 0, 0, Offset(dos_on_break));
  Call(0x2524, 0, 0, Offset(dos_on_critical));
}

int DosHost::OpenRead(std::string_view name, Handle* handle) {
  Reader* slot = nullptr;
  for (Reader& reader : readers_) {
    if (reader.handle < 0) slot = &reader;
  }
  if (slot == nullptr) return kTooManyOpenFiles;
  DosName path(name);
  Regs r;
  r.ax = 0x3D00;  // read access
  r.dx = Offset(path.text);
  if (int error = Int21(r)) return error;
  slot->handle = r.ax;
  // Without its true name the file counts as any name (see Create).
  if (TrueName(path, slot->trueName) != 0) slot->trueName[0] = '\0';
  *handle = r.ax;
  return 0;
}

int DosHost::Create(std::string_view name, Handle, Handle* handle) {
  // DOS files have no owner and no permissions to take over, and DOS has
  // no links. It empties a file this process has open as readily as any
  // other: the name is compared with the files open for reading before
  // anything is emptied. DOS itself refuses a read-only file (5).
  DosName path(name);
  char trueName[128];
  if (int error = TrueName(path, trueName)) return error;
  for (const Reader& reader : readers_) {
    if (reader.handle >= 0 &&
        (reader.trueName[0] == '\0' || SameTrueName(reader.trueName, trueName))) {
      return kAccessDenied;
    }
  }
  Regs r;
  r.ax = 0x3C00;
  r.cx = 0;  // normal attribute
  r.dx = Offset(path.text);
  if (int error = Int21(r)) return error;
  *handle = r.ax;
  return 0;
}

int DosHost::Read(Handle handle, unsigned char* buffer, std::size_t size, std::size_t* got) {
  Regs r;
  r.ax = 0x3F00;
  r.bx = std::uint16_t(handle);
  r.cx = std::uint16_t(size < kMaxChunk ? size : kMaxChunk);
  r.dx = Offset(buffer);
  if (int error = Int21(r)) return error;
  *got = r.ax;
  return 0;
}

int DosHost::Write(Handle handle, const unsigned char* data, std::size_t size) {
  return WriteAll(handle, data, size);
}

int DosHost::Commit(Handle handle) {
  // Function 68h, from DOS 3.3 on: writes the file's buffers and its
  // folder entry, as a close would, and keeps the file open.
  return Call(0x6800, std::uint16_t(handle));
}

int DosHost::Close(Handle handle) {
  for (Reader& reader : readers_) {
    if (reader.handle == handle) reader.handle = -1;
  }
  return Call(0x3E00, std::uint16_t(handle));
}

int DosHost::Rename(std::string_view from, std::string_view to) {
  // DOS never replaces: an existing `to` is access denied.
  DosName oldName(from), newName(to);
  Regs r;
  r.ax = 0x5600;
  r.dx = Offset(oldName.text);
  r.di = Offset(newName.text);
  return Int21(r);
}

int DosHost::Delete(std::string_view name) {
  DosName path(name);
  return Call(0x4100, 0, 0, Offset(path.text));
}

int DosHost::CommitFolder(std::string_view) {
  // A disk reset writes every changed sector DOS holds, the folder's among
  // them, and a disk cache (SMARTDRV) writes its own with it.
  Call(0x0D00);
  return 0;
}

void* DosHost::Resize(void* block, std::size_t size) {
  return arena_.Resize(block, size);
}

int DosHost::WriteStdout(std::string_view text) {
  return WriteAll(kStdout, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void DosHost::ShowName(char*, std::size_t) {
  // A DOS name is shown as typed.
}

void DosHost::Exit(int status) {
  Call(std::uint16_t(0x4C00 | (status & 0xFF)));
  __builtin_unreachable();
}

}  // namespace host
