// SPDX-License-Identifier: MIT
// What the module gives the page, besides the run itself (qm_run, in
// driver/wasm_main.cpp): the folder laid out before the run, and the
// status, standard output and folder read back after it. A name goes
// through qm_name's buffer.
#include "host/wasm/wasm_exports.h"

#include <cstddef>

#include "host/wasm/wasm_host.h"

namespace {

char nameBuffer[host::MemoryFile::kNameRoom + 1];
char tailBuffer[host::WasmHost::kTailRoom];

}  // namespace

namespace host {

std::string_view WasmTail(std::size_t length) {
  return {tailBuffer, length < sizeof tailBuffer ? length : sizeof tailBuffer};
}

}  // namespace host

#define QM_EXPORT(name) extern "C" __attribute__((export_name(#name), visibility("default")))

// The buffers the page writes a name and the command tail into.
QM_EXPORT(qm_name) char* qm_name() {
  return nameBuffer;
}
QM_EXPORT(qm_name_room) std::size_t qm_name_room() {
  return sizeof nameBuffer - 1;
}
QM_EXPORT(qm_tail) char* qm_tail() {
  return tailBuffer;
}
QM_EXPORT(qm_tail_room) std::size_t qm_tail_room() {
  return sizeof tailBuffer;
}

// Adds the file whose name is the first `nameLength` bytes of qm_name's
// buffer; gives where its `size` bytes go, or null when it cannot be added,
// and qm_add_refusal() then says why (host::Refusal).
QM_EXPORT(qm_add_file) unsigned char* qm_add_file(std::size_t nameLength, std::size_t size) {
  if (nameLength > sizeof nameBuffer - 1) nameLength = sizeof nameBuffer;
  return host::Folder().AddFile({nameBuffer, nameLength}, size);
}
QM_EXPORT(qm_add_refusal) int qm_add_refusal() {
  return int(host::Folder().LastRefusal());
}

QM_EXPORT(qm_status) int qm_status() {
  return host::Folder().Status();
}
QM_EXPORT(qm_stdout) const unsigned char* qm_stdout() {
  return host::Folder().Stdout().data;
}
QM_EXPORT(qm_stdout_size) std::size_t qm_stdout_size() {
  return host::Folder().Stdout().size;
}

// The folder's entries by index, from 0 to qm_file_slots() - 1; a free one
// has an empty name.
QM_EXPORT(qm_file_slots) std::size_t qm_file_slots() {
  return host::WasmHost::kMaxFiles;
}
QM_EXPORT(qm_file_name) const char* qm_file_name(std::size_t index) {
  return host::Folder().File(index).name;
}
QM_EXPORT(qm_file_data) const unsigned char* qm_file_data(std::size_t index) {
  return host::Folder().File(index).data;
}
QM_EXPORT(qm_file_size) std::size_t qm_file_size(std::size_t index) {
  return host::Folder().File(index).size;
}
