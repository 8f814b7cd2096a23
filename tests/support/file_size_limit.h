// SPDX-License-Identifier: MIT
// The file-size limit a user may have set (ulimit -f). A process that writes
// past it is killed by SIGXFSZ, and a run of the binary is stopped at it, so
// a test that writes more skips instead, and says why.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace testing_host {

// Empty when a file of `bytes` bytes may be written here; else why not.
inline std::string FileSizeLimitBelow(std::uintmax_t bytes) {
  rlimit limit = {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= bytes)
    return "";
  return "the file-size limit (ulimit -f) is " + std::to_string(limit.rlim_cur) +
         " bytes, below the " + std::to_string(bytes) + " bytes this test writes";
}

}  // namespace testing_host

// Skips the test when a file of `bytes` bytes cannot be written here.
#define QM_SKIP_UNLESS_FILES_MAY_HOLD(bytes)                            \
  do {                                                                  \
    const std::string qm_why = testing_host::FileSizeLimitBelow(bytes); \
    if (!qm_why.empty()) GTEST_SKIP() << qm_why;                        \
  } while (false)
