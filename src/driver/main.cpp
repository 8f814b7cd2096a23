// SPDX-License-Identifier: MIT
#include "driver/driver.h"

#if defined(QM_DOS)
#include "host/dos_host.h"

// Called by the start file; freestanding, main is an ordinary function.
extern "C" int main() {
  host::DosHost dos;
  host::SetCurrent(&dos);
  RunUpgrade(host::CommandTail());
}
#elif defined(_WIN32)
#include "host/windows_host.h"

int main() {
  host::WindowsHost windows;
  host::SetCurrent(&windows);
  RunUpgrade(host::CommandTail());
}
#else
#include "host/posix/posix_host.h"

int main(int argc, char** argv) {
  host::PosixHost posix;
  host::SetCurrent(&posix);
  RunUpgrade(host::CommandTail(argc, argv));
}
#endif
