// SPDX-License-Identifier: MIT
// The entry point of the WebAssembly module, as main.cpp is the programs':
// the page lays out the folder and the command tail (host/wasm/), then
// calls qm_run, which ends in a trap once the status is kept.
#include <cstddef>

#include "driver/driver.h"
#include "host/wasm/wasm_exports.h"
#include "host/wasm/wasm_host.h"

extern "C" __attribute__((export_name("qm_run"), visibility("default"))) void qm_run(
    std::size_t tailLength) {
  host::SetCurrent(&host::Folder());
  RunUpgrade(host::WasmTail(tailLength));
}
