// SPDX-License-Identifier: MIT
// The DOS calls the DOS host is made of, one function each. On DOS they are
// int 21h (dos_int21.h); a test gives a DOS of its own.
#pragma once

#include <cstdint>

#include "host/file_attributes.h"
#include "host/host.h"

namespace host {

// A true name as function 60h gives it: a full path of at most 127 bytes.
using TrueNameBuffer = char[128];

// Every call returns 0 on success or a DOS error number. Names are ended by
// a NUL.
class DosCalls {
 public:
  virtual int Open(const char* name, Handle* handle) = 0;    // read access
  virtual int Create(const char* name, Handle* handle) = 0;  // normal attribute
  virtual int Read(Handle handle, unsigned char* buffer, std::uint16_t size,
                   std::uint16_t* got) = 0;
  virtual int Write(Handle handle, const unsigned char* data, std::uint16_t size,
                    std::uint16_t* written) = 0;
  // Moves to the end of the file and gives its size.
  virtual int SeekToEnd(Handle handle, std::uint32_t* size) = 0;
  virtual int Commit(Handle handle) = 0;
  virtual int Close(Handle handle) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Delete(const char* name) = 0;
  virtual int GetAttributes(const char* name, unsigned* attributes) = 0;
  virtual int SetAttributes(const char* name, unsigned attributes) = 0;
  virtual int TrueName(const char* name, TrueNameBuffer& trueName) = 0;
  // Writes every changed sector DOS holds.
  virtual void ResetDisk() = 0;
  [[noreturn]] virtual void Exit(int status) = 0;

 protected:
  ~DosCalls() = default;
};

}  // namespace host
