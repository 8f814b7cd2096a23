// SPDX-License-Identifier: MIT
// The entry point of the DOS, Windows and Linux programs: the host, then the command line.
#include "driver/driver.h"

#if defined(QM_DOS)
#include "host/dos/dos_host.h"
#include "host/dos/dos_int21.h"
#include "textio/bounded.h"

// "[Formats]" holds 204 entries on DOS, whatever room the code leaves: the
// 205th ends the run with runtime error 203, however the program grows or
// shrinks below the room they take.
constexpr std::size_t kFormatsRoom = 204 * sizeof(ShortString);

// Called by the start file; freestanding, main is an ordinary function.
// The DOS program keeps the command line of DOS: the first run of bytes
// above a blank in the command tail.
extern "C" int main() {
  host::Int21 int21;
  host::DosHost dos(int21, host::Int21::FreeMemory(kFormatsRoom));
  host::SetCurrent(&dos);
  RunUpgrade(host::CommandTail());
}
#elif defined(_WIN32)
#include <string>
#include <vector>

#include "host/windows/windows_host.h"

int main() {
  host::WindowsHost windows;
  host::SetCurrent(&windows);
  std::vector<std::string> arguments = host::Arguments();
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  return RunCommandLine(int(words.size()), words.data(), windows.OptionsEndAtFirstName());
}
#else
#include "host/linux/linux_host.h"

int main(int argc, char** argv) {
  host::LinuxHost linux_host;
  host::SetCurrent(&linux_host);
  return RunCommandLine(argc - 1, argv + 1, linux_host.OptionsEndAtFirstName());
}
#endif
