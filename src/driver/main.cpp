// SPDX-License-Identifier: MIT
#include "driver/driver.h"

#if defined(QM_DOS)
#include "host/dos/dos_host.h"
#include "host/dos/dos_int21.h"

// Called by the start file; freestanding, main is an ordinary function.
extern "C" int main() {
  host::Int21 int21;
  host::DosHost dos(int21, host::Int21::FreeMemory());
  host::SetCurrent(&dos);
  RunUpgrade(host::CommandTail());
}
#elif defined(_WIN32)
#include "host/windows/windows_host.h"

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
