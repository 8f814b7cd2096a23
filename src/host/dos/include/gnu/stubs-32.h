// SPDX-License-Identifier: MIT
// Empty: the freestanding DOS build has no 32-bit C library, whose stubs
// header the system headers ask for.
