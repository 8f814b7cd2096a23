// SPDX-License-Identifier: MIT
// The DOS host's rules that need no DOS: error numbers, true names, the command tail, the arena.
#include "host/dos/dos_rules.h"

#include "host/host.h"

namespace host {

namespace {

// DOS error numbers that stand for a critical error, as function 59h and
// some versions of DOS give them in AX: 13h write-protected disk up to 1Fh
// general failure, the critical-error codes 0 to 12 plus 13h.
constexpr unsigned kFirstCriticalError = 0x13;
constexpr unsigned kLastCriticalError = 0x1F;
// "Fail on int 24h": a critical error answered with "fail" whose code was
// not recorded.
constexpr unsigned kFailOnInt24 = 0x53;
constexpr int kLastCriticalCode = 12;  // general failure

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

// The critical-error codes and their numbers:
//
//   0 write-protected disk       150     7 unknown media type       157
//   1 unknown unit               151     8 sector not found         158
//   2 drive not ready            152     9 printer out of paper     159
//   3 unknown command            153    10 write fault              160
//   4 data error (CRC)           154    11 read fault               161
//   5 bad request length         155    12 general failure          162
//   6 seek error                 156    anything above 12           162
//
// Any other error number comes from DOS as it is: 2 file not found, 3 path
// not found, 4 too many open files, 5 access denied, ...
int DosError(unsigned ax, bool critical, unsigned di) {
  if (critical) {
    int code = int(di & 0xFFu);
    return code > kLastCriticalCode ? kGeneralFailure : kWriteProtected + code;
  }
  if (ax >= kFirstCriticalError && ax <= kLastCriticalError) {
    return kWriteProtected + int(ax - kFirstCriticalError);
  }
  if (ax == kFailOnInt24) return kGeneralFailure;
  return int(ax);
}

bool SameTrueName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (Upper(*a) != Upper(*b)) return false;
    if (*a == '\0') return true;
  }
}

std::string_view PspTail(const unsigned char* psp) {
  // 7Fh bytes follow the length byte; a larger length is a damaged PSP.
  constexpr std::size_t kRoom = 0x7F;
  std::size_t length = psp[0] < kRoom ? psp[0] : kRoom;
  return {reinterpret_cast<const char*>(psp + 1), length};
}

void* Arena::Resize(void* block, std::size_t size) {
  if (block != (used_ ? start_ : nullptr)) return nullptr;
  if (size == 0) {
    used_ = false;
    return nullptr;
  }
  if (size > size_) return nullptr;
  used_ = true;
  return start_;
}

}  // namespace host
