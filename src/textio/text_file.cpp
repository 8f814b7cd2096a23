// SPDX-License-Identifier: MIT
// The buffered text file: opening, reading by line and by byte, writing, committing, closing.
#include "textio/text_file.h"

#include <cstring>

#include "textio/line_scan.h"
#include "textio/runtime_error.h"

namespace {

// Keeps one buffer per TextFile between the caller and the host, used in one direction at a time
// as `mode` tells. When reading, `pos` moves through the `len` bytes that Refill brought in, and
// `ctrlZ` marks where the text stops. When writing, `pos` counts the bytes held until Flush hands
// them to the host. Each open starts through Opened, which resets this state, and written bytes
// are sure to have reached the host only after Commit or Close. A failed host call ends the run,
// except in TryOpenRead's own open.
host::Host& Host() {
  return host::Current();
}

void Flush(TextFile& file, Loc loc) {
  if (file.pos == 0) return;
  int error = Host().Write(file.handle, file.buffer, file.pos);
  file.pos = 0;
  if (error != 0) EndWithRuntimeError(error, loc);
}

// Finds the first Ctrl-Z from the position on, once per buffer rather than
// once per line.
void FindCtrlZ(TextFile& file) {
  const void* z = std::memchr(file.buffer + file.pos, kCtrlZ, file.len - file.pos);
  file.ctrlZ =
      z != nullptr ? std::size_t(static_cast<const unsigned char*>(z) - file.buffer) : file.len;
}

void CloseIfOpen(TextFile& file, Loc loc) {
  if (file.mode != TextFile::Mode::kClosed) Close(file, loc);
}

void Opened(TextFile& file, TextFile::Mode mode, host::Handle handle, Loc loc) {
  file.mode = mode;
  file.handle = handle;
  file.loc = loc;
  // With `pos` equal to `len`, the first HasByte goes to Refill.
  file.pos = file.len = file.ctrlZ = 0;
  file.drained = false;
#if defined(QM_OPTIONS)
  file.lines = 0;
  file.quiet = false;
#endif
}

#if defined(QM_OPTIONS)
CutNote cutNote = nullptr;
#endif

}  // namespace

bool Refill(TextFile& file) {
  // Once a read has given 0 bytes, the host is not asked again until the file is reopened.
  if (file.drained) return false;
  std::size_t got = 0;
  int error = Host().Read(file.handle, file.buffer, TextFile::kBufferSize, &got);
  if (error != 0) EndWithRuntimeError(error, file.loc);
  file.pos = 0;
  file.len = got;
  FindCtrlZ(file);
  file.drained = got == 0;
  return got != 0;
}

void ForgetFile(TextFile& file) {
  Opened(file, TextFile::Mode::kClosed, 0, Loc::kNone);
  file.name.Clear();
}

void AssignName(TextFile& file, std::string_view name) {
  file.name.Assign(name);
}

int TryOpenRead(TextFile& file, host::FileRole role, Loc loc) {
  CloseIfOpen(file, loc);
  host::Handle handle = 0;
  int error = Host().OpenRead(file.name, role, &handle);
  // After a failed open the file stays closed, since `mode` and `handle` are set only here.
  if (error == 0) Opened(file, TextFile::Mode::kReading, handle, loc);
  return error;
}

void OpenRead(TextFile& file, host::FileRole role, Loc loc) {
  int error = TryOpenRead(file, role, loc);
  if (error != 0) EndWithRuntimeError(error, loc);
}

void Create(TextFile& file, const TextFile& like, Loc loc) {
  CloseIfOpen(file, loc);
  host::Handle handle = 0;
  int error = Host().Create(file.name, like.handle, &handle);
  if (error != 0) EndWithRuntimeError(error, loc);
  Opened(file, TextFile::Mode::kWriting, handle, loc);
}

void Commit(TextFile& file, Loc loc) {
  Flush(file, loc);
  int error = Host().Commit(file.handle);
  if (error != 0) EndWithRuntimeError(error, loc);
}

void Close(TextFile& file, Loc loc) {
  if (file.mode == TextFile::Mode::kWriting) Flush(file, loc);
  file.mode = TextFile::Mode::kClosed;
  int error = Host().Close(file.handle);
  file.handle = 0;
  if (error != 0) EndWithRuntimeError(error, loc);
}

#if defined(QM_OPTIONS)
void SetCutNote(CutNote note) {
  cutNote = note;
}

void NoteCut(const TextFile& file, std::size_t length, std::size_t kept) {
  if (!file.quiet && cutNote != nullptr) cutNote(file, length, kept);
}
#endif

// With capacity 2, the line "abc" gives a span of 3: `n` becomes 2, while `pos` moves past all
// three characters and then the CR LF.
void ReadLine(TextFile& file, char* into, std::size_t* size, std::size_t capacity) {
  std::size_t n = 0;
#if defined(QM_OPTIONS)
  std::size_t length = 0;
#endif
  // A buffer's worth at a time: the bytes before the first CR or Ctrl-Z
  // belong to the line, and those past the capacity are skipped.
  while (HasByte(file)) {
    std::size_t left = file.ctrlZ - file.pos;
    std::size_t span = ScanLine(file.buffer + file.pos, left, into + n, capacity - n);
    n += span < capacity - n ? span : capacity - n;
    file.pos += span;
#if defined(QM_OPTIONS)
    length += span;
#endif
    if (span < left) {  // the CR, and an LF right after it
      ++file.pos;
      // HasByte may refill here, so an LF is still skipped when its CR was the last byte of the
      // buffer.
      if (HasByte(file) && file.buffer[file.pos] == kLF) ++file.pos;
      break;
    }
    if (file.pos < file.len) break;  // a Ctrl-Z, which stays where it is
  }
  *size = n;
#if defined(QM_OPTIONS)
  // Counted before NoteCut, so that the note sees this line's own number, 1 for the first.
  ++file.lines;
  // A skipped line keeps nothing, and cuts no value.
  if (length > capacity && capacity > 0) NoteCut(file, length, capacity);
#endif
}

void SkipLine(TextFile& file) {
  std::size_t size = 0;
  ReadLine(file, nullptr, &size, 0);
}

unsigned char ReadChar(TextFile& file) {
  if (!HasByte(file)) return kCtrlZ;
  unsigned char c = file.buffer[file.pos++];
  // Without a new search `ctrlZ` would lie behind `pos`, and the subtraction in ReadLine would
  // wrap around.
  if (file.pos > file.ctrlZ) FindCtrlZ(file);  // read past a Ctrl-Z
  return c;
}

void WriteSlow(TextFile& file, std::string_view text) {
  while (!text.empty()) {
    // A full buffer is flushed only when more text follows; an exactly filled one waits for the
    // next write, Commit or Close.
    if (file.pos == TextFile::kBufferSize) Flush(file, file.loc);
    std::size_t room = TextFile::kBufferSize - file.pos;
    std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(file.buffer + file.pos, text.data(), n);
    file.pos += n;
    text.remove_prefix(n);
  }
}

void WriteChar(TextFile& file, char c) {
  Write(file, {&c, 1});
}

void WriteNumber(TextFile& file, int value) {
  char digits[12];
  std::size_t n = sizeof digits;
  // Negating as unsigned keeps the lowest int from overflowing: -2147483648 gives 2147483648.
  unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
  // Digits are filled in from the end; the body runs at least once, so 0 is written as "0".
  do {
    digits[--n] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--n] = '-';
  Write(file, {digits + n, sizeof digits - n});
}
