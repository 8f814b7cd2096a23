// SPDX-License-Identifier: MIT
// The DOS calls made through int 21h.
#include "host/dos/dos_int21.h"

#include <cstddef>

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

// The registers of an int 21h call; DS and ES are the program's segment.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// Everything lies in the one 64 KiB segment: an address is its offset.
std::uint16_t Offset(const void* p) {
  return std::uint16_t(reinterpret_cast<std::uintptr_t>(p));
}

// Calls int 21h: 0, or the error number when the call fails.
int Call(Regs& r) {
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
  return Call(r);
}

// A call that gives a handle in AX.
int CallForHandle(std::uint16_t ax, const char* name, Handle* handle) {
  Regs r;
  r.ax = ax;
  r.cx = 0;  // the normal attribute, for a create
  r.dx = Offset(name);
  if (int error = Call(r)) return error;
  *handle = r.ax;
  return 0;
}

// A read or a write: the count DOS moved comes back in AX.
int Move(std::uint16_t ax, Handle handle, const void* buffer, std::uint16_t size,
         std::uint16_t* moved) {
  Regs r;
  r.ax = ax;
  r.bx = std::uint16_t(handle);
  r.cx = size;
  r.dx = Offset(buffer);
  if (int error = Call(r)) return error;
  *moved = r.ax;
  return 0;
}

}  // namespace

std::string_view CommandTail() {
  static char tail[0x80];
  std::string_view raw = PspTail(dos_psp_tail);
  for (std::size_t i = 0; i < raw.size(); ++i) tail[i] = raw[i];
  return {tail, raw.size()};
}

Arena Int21::FreeMemory(std::size_t most) {
  std::size_t free = std::size_t(dos_stack_floor - Offset(dos_arena_start));
  return {dos_arena_start, free < most ? free : most};
}

Int21::Int21() {
  Call(int21::kSetVector | 0x23, 0, 0, Offset(dos_on_break));
  Call(int21::kSetVector | 0x24, 0, 0, Offset(dos_on_critical));
}

int Int21::Open(const char* name, Handle* handle) {
  return CallForHandle(int21::kOpenForReading, name, handle);
}

int Int21::Create(const char* name, Handle* handle) {
  return CallForHandle(int21::kCreate, name, handle);
}

int Int21::Read(Handle handle, unsigned char* buffer, std::uint16_t size, std::uint16_t* got) {
  return Move(int21::kRead, handle, buffer, size, got);
}

int Int21::Write(Handle handle, const unsigned char* data, std::uint16_t size,
                 std::uint16_t* written) {
  return Move(int21::kWrite, handle, data, size, written);
}

int Int21::SeekToEnd(Handle handle, std::uint32_t* size) {
  Regs r;
  r.ax = int21::kSeekFromEnd;
  r.bx = std::uint16_t(handle);  // CX:DX, the distance from the end, is 0
  if (int error = Call(r)) return error;
  *size = std::uint32_t(r.dx) << 16 | r.ax;
  return 0;
}

int Int21::Commit(Handle handle) {
  return Call(int21::kCommit, std::uint16_t(handle));
}

int Int21::Close(Handle handle) {
  return Call(int21::kClose, std::uint16_t(handle));
}

int Int21::Rename(const char* from, const char* to) {
  Regs r;
  r.ax = int21::kRename;
  r.dx = Offset(from);
  r.di = Offset(to);
  return Call(r);
}

int Int21::Delete(const char* name) {
  return Call(int21::kDelete, 0, 0, Offset(name));
}

int Int21::GetAttributes(const char* name, unsigned* attributes) {
  Regs r;
  r.ax = int21::kGetAttributes;
  r.dx = Offset(name);
  if (int error = Call(r)) return error;
  *attributes = r.cx;
  return 0;
}

int Int21::SetAttributes(const char* name, unsigned attributes) {
  return Call(int21::kSetAttributes, 0, std::uint16_t(attributes), Offset(name));
}

// The full path DOS means by `name`, with the drive, the folders of SUBST
// and JOIN, and "." and ".." resolved.
int Int21::TrueName(const char* name, TrueNameBuffer& trueName) {
  Regs r;
  r.ax = int21::kTrueName;
  r.si = Offset(name);
  r.di = Offset(trueName);
  return Call(r);
}

void Int21::ResetDisk() {
  Call(int21::kResetDisk);
}

void Int21::Exit(int status) {
  Call(std::uint16_t(int21::kExit | (status & 0xFF)));
  __builtin_unreachable();
}

}  // namespace host
