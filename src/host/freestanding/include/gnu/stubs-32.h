// SPDX-License-Identifier: MIT
// Empty: the freestanding builds (DOS, WebAssembly) have no 32-bit C
// library, whose stubs header the system headers ask for.
