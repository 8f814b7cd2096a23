// SPDX-License-Identifier: MIT
// The command tail the page gives the run.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The first `length` bytes the page wrote into qm_tail's buffer, at most
// the PSP's 127.
std::string_view WasmTail(std::size_t length);

}  // namespace host
