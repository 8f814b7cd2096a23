#include "driver/driver.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  host::PosixHost posix;
  host::SetCurrent(&posix);
  RunUpgrade(host::CommandTail(argc, argv));
}
