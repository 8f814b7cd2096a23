// SPDX-License-Identifier: MIT
// The Linux host (src/host/linux/) in a temporary folder of its own, which is
// the working folder while a test runs: the fixture of the unit tests that
// hold the host's rules against the real file system, and the seam that lets
// a test act as a racing process between two steps of the run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/linux/linux_host.h"
#include "host/linux/seam.h"

namespace testing_host {

namespace fs = std::filesystem;

inline constexpr host::FileRole kOption = host::FileRole::kOptionFile;
inline constexpr host::FileRole kCompanion = host::FileRole::kCompanion;

class LinuxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm_host.XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_, old_;
  host::LinuxHost host_;
};

// What a racing process can do between two steps of the run, done at the
// exact moment: each leaves the run's files and everyone else's as they were.
class RaceTest : public LinuxHostTest {
 protected:
  void TearDown() override {
    host::on_linux::SetSeam(nullptr);
    LinuxHostTest::TearDown();
  }
  // `swap` runs once, at the seam `point`.
  static void AtPoint(const char* point, void (*swap)()) {
    point_ = point;
    swap_ = swap;
    host::on_linux::SetSeam([](const char* at) {
      if (swap_ != nullptr && std::string(at) == point_) {
        auto once = swap_;
        swap_ = nullptr;
        once();
      }
    });
  }
  static inline std::string point_;
  static inline void (*swap_)() = nullptr;
};

// The permission bits of `path`, 0 when it is not there.
inline mode_t Mode(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace testing_host
