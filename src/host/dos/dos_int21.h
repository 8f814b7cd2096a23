// SPDX-License-Identifier: MIT
// The DOS calls on DOS itself: a real-mode program over int 21h.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/dos/dos_calls.h"
#include "host/dos/dos_rules.h"

namespace host {

// The int 21h functions the program calls, as AX takes them (AH the
// function, AL its subfunction).
namespace int21 {
inline constexpr std::uint16_t kResetDisk = 0x0D00;
inline constexpr std::uint16_t kSetVector = 0x2500;  // AL: the interrupt
inline constexpr std::uint16_t kCreate = 0x3C00;
inline constexpr std::uint16_t kOpenForReading = 0x3D00;
inline constexpr std::uint16_t kClose = 0x3E00;
inline constexpr std::uint16_t kRead = 0x3F00;
inline constexpr std::uint16_t kWrite = 0x4000;
inline constexpr std::uint16_t kDelete = 0x4100;
inline constexpr std::uint16_t kSeekFromEnd = 0x4202;
inline constexpr std::uint16_t kGetAttributes = 0x4300;
inline constexpr std::uint16_t kSetAttributes = 0x4301;
inline constexpr std::uint16_t kExit = 0x4C00;  // AL: the status
inline constexpr std::uint16_t kRename = 0x5600;
inline constexpr std::uint16_t kTrueName = 0x6000;
inline constexpr std::uint16_t kCommit = 0x6800;
}  // namespace int21

class Int21 final : public DosCalls {
 public:
  // Takes over int 23h (Ctrl-C and Ctrl-Break end the run with status 255)
  // and int 24h (a critical error fails the call at once, with no question
  // to the user). DOS puts both vectors back from the PSP at the exit.
  Int21();

  int Open(const char* name, Handle* handle) override;
  int Create(const char* name, Handle* handle) override;
  int Read(Handle handle, unsigned char* buffer, std::uint16_t size, std::uint16_t* got) override;
  int Write(Handle handle, const unsigned char* data, std::uint16_t size,
            std::uint16_t* written) override;
  int SeekToEnd(Handle handle, std::uint32_t* size) override;
  int Commit(Handle handle) override;
  int Close(Handle handle) override;
  int Rename(const char* from, const char* to) override;
  int Delete(const char* name) override;
  int GetAttributes(const char* name, unsigned* attributes) override;
  int SetAttributes(const char* name, unsigned attributes) override;
  int TrueName(const char* name, TrueNameBuffer& trueName) override;
  void ResetDisk() override;
  [[noreturn]] void Exit(int status) override;

  // The memory between the program's data and its stack, at most `most`
  // bytes of it.
  static Arena FreeMemory(std::size_t most);
};

// The command tail from the PSP, copied out before anything (a find, which
// writes the PSP's default transfer area) can overwrite it.
std::string_view CommandTail();

}  // namespace host
