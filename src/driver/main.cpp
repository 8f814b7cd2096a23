// SPDX-License-Identifier: MIT
#include "driver/driver.h"

#ifdef _WIN32
#include "host/windows_host.h"

int main() {
  host::WindowsHost windows;
  host::SetCurrent(&windows);
  RunUpgrade(host::CommandTail());
}
#else
#include "host/posix_host.h"

int main(int argc, char** argv) {
  host::PosixHost posix;
  host::SetCurrent(&posix);
  RunUpgrade(host::CommandTail(argc, argv));
}
#endif
