#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the layers of src/ read one way (driver, then the two upgrades,
# then the run's state, then text I/O, then the host), that each platform's
# host in its folder below src/host/ uses no other platform's, and that
# nothing above the host uses the operating system or what a freestanding
# DOS build lacks.
set -euo pipefail
cd "$(dirname "$0")/../src"
rank() {
  case "$1" in
    driver) echo 4 ;;
    legacy | keyed) echo 3 ;;
    state) echo 2 ;;
    textio) echo 1 ;;
    host) echo 0 ;;
    *) echo "check-layers: unknown layer $1" >&2; exit 1 ;;
  esac
}
status=0
while IFS=: read -r file _ include; do
  from=${file%%/*}
  to=${include#*\"}
  to=${to%%/*}
  [ "$from" = "$to" ] && continue
  # The entry points (the programs', the WebAssembly module's) pick the
  # host of the platform they are built for.
  [[ "$file" = driver/main.cpp || "$file" = driver/wasm_main.cpp ]] && [ "$to" = host ] && continue
  if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
    echo "check-layers: $file includes $to/, which is not below $from/" >&2
    status=1
  fi
done < <(grep -rn '^#include "' --include='*.cpp' --include='*.h' driver legacy keyed state textio host)
# Within the host, each platform's folder (host/linux/, host/windows/,
# host/dos/, host/wasm/) keeps to itself: it may use the shared seam in
# host/ and its own files, never another platform's. The shared files in
# host/ use no platform's folder, and the layers above use host/host.h
# alone, except the entry points, which start the platform's host.
while IFS=: read -r file _ include; do
  file=${file#./}
  to=${include#*\"}
  to=${to%\"*}
  [[ "$file" = driver/main.cpp || "$file" = driver/wasm_main.cpp ]] && continue
  case "$file:$to" in
    host/*:host/*/*)
      platform=${to#host/}
      platform=${platform%%/*}
      [[ "$file" == host/"$platform"/* ]] && continue
      if [[ "$file" == host/*/* ]]; then
        echo "check-layers: $file includes $to, a file of another platform's host" >&2
      else
        echo "check-layers: $file, shared by the hosts, includes $to, one platform's file" >&2
      fi
      ;;
    host/*) continue ;;
    *:host/host.h) continue ;;
    *) echo "check-layers: $file includes $to; above the host only host/host.h is used" >&2 ;;
  esac
  status=1
done < <(grep -rn '^#include "host/' --include='*.cpp' --include='*.h' --include='*.S' .)
# The folders of src/host/: one a platform (linux, windows, dos, wasm),
# and freestanding, the C functions of the builds without a C library. A
# new one is named here, and in the top CMakeLists.txt, which picks it.
for folder in host/*/; do
  folder=${folder%/}
  case "${folder#host/}" in
    linux | windows | dos | wasm | freestanding) ;;
    *) echo "check-layers: $folder/ is no host this check knows" >&2; status=1 ;;
  esac
done
# Each system's own headers belong to its host: Linux's (<linux/...>, the
# POSIX ones) to host/linux/, Windows's to host/windows/.
if grep -rnE '^#include <(linux/[a-z_]+|unistd|fcntl|dirent|grp|pwd|signal|sys/[a-z_]+)\.h>' \
  --include='*.cpp' --include='*.h' host | grep -v '^host/linux/'; then
  echo "check-layers: the lines above use Linux outside src/host/linux/" >&2
  status=1
fi
if grep -rnE '^#include <windows\.h>' --include='*.cpp' --include='*.h' host |
  grep -v '^host/windows/'; then
  echo "check-layers: the lines above use Windows outside src/host/windows/" >&2
  status=1
fi
# The operating system's headers belong to the host.
if grep -rnE '^#include <(windows|unistd|fcntl|io|dos|direct)\.h>|^#include <sys/' \
  --include='*.cpp' --include='*.h' driver legacy keyed state textio; then
  echo "check-layers: the lines above use the operating system outside src/host/" >&2
  status=1
fi
banned='std::string[^_]|std::vector|std::map|printf|\bnew [A-Za-z_]+[(;[]|\bthrow\b|\btry\b|<string>|<vector>|<cstdio>|<iostream>'
if grep -rnE "$banned" --include='*.cpp' --include='*.h' driver legacy keyed state textio |
  grep -v '^driver/main.cpp'; then
  echo "check-layers: the lines above use what a freestanding build lacks" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layers: clean"
exit "$status"
