// SPDX-License-Identifier: MIT
// The rules of the DOS host that need no DOS: how a failed call's registers
// become an error number, when two true names are one file, where the
// command tail lies in the PSP, and the memory arena. Plain code, so that
// it is tested on any machine.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The error number of a DOS call that failed (carry set) with `ax` in AX.
// `critical` tells that the int 24h handler ran during the call, and `di`
// is the DI it was given, whose low byte is the critical-error code.
int DosError(unsigned ax, bool critical, unsigned di);

// Whether two true names, as function 60h gives them, name the same file.
// DOS gives them in upper case; a network redirector may not, so letters
// are compared without regard to case.
bool SameTrueName(const char* a, const char* b);

// The command tail in the PSP: `psp` points at offset 80h, its length byte,
// and the tail's bytes follow it.
std::string_view PspTail(const unsigned char* psp);

// One growing block in a fixed stretch of memory.
class Arena {
 public:
  Arena() = default;
  Arena(unsigned char* start, std::size_t size) : start_(start), size_(size) {}

  // The block resized to `size` bytes, its contents kept (it never moves);
  // null when the stretch is too small or `block` is not the arena's block,
  // and the block then stays as it was. Size 0 releases it.
  void* Resize(void* block, std::size_t size);

 private:
  unsigned char* start_ = nullptr;
  std::size_t size_ = 0;
  bool used_ = false;
};

}  // namespace host
