#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the layers of src/ read one way (the hosted programs' options,
# then the driver, then the two upgrades, then the run's state, then text
# I/O, then the host), that each platform's host in its folder below
# src/host/ uses no other platform's, that nothing above the host uses the
# operating system, and that what the DOS program and the page's module
# compile, read from the build's own lists, uses nothing a freestanding
# build lacks, whatever its folder.
set -euo pipefail
cd "$(dirname "$0")/../src"
rank() {
  case "$1" in
    options) echo 5 ;;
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
done < <(grep -rn '^#include "' --include='*.cpp' --include='*.h' options driver legacy keyed state textio host)
# Within the host, each platform's folder (host/linux/, host/windows/,
# host/dos/, host/wasm/) keeps to itself: it may use the shared seam in
# host/ and its own files, never another platform's. The shared files in
# host/ use no platform's folder, and the layers above use host/host.h
# alone, except the entry points, which start the platform's host, and the
# options, which may use the shared seam.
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
    # The hosted programs' options lay hosts over the platform's (the change
    # layer, the run's end): they may use the shared seam, no platform's file.
    options/*:host/*/*) echo "check-layers: $file includes $to, one platform's file" >&2 ;;
    options/*:host/*) continue ;;
    *:host/host.h) continue ;;
    *) echo "check-layers: $file includes $to; above the host only host/host.h is used" >&2 ;;
  esac
  status=1
done < <(grep -rn '^#include "host/' --include='*.cpp' --include='*.h' --include='*.S' .)
# The folders of src/host/: one a platform, each picked by the top
# CMakeLists.txt (its `set(host_folder NAME)`, read here), and
# freestanding, the C functions of the builds without a C library.
hosts=$(sed -n 's/^ *set(host_folder \([a-z0-9_]*\))$/\1/p' ../CMakeLists.txt)
for folder in host/*/; do
  folder=${folder%/}
  name=${folder#host/}
  [ "$name" = freestanding ] && continue
  grep -qxF "$name" <<<"$hosts" && continue
  echo "check-layers: $folder/ is no host the top CMakeLists.txt picks" >&2
  status=1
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
  --include='*.cpp' --include='*.h' options driver legacy keyed state textio; then
  echo "check-layers: the lines above use the operating system outside src/host/" >&2
  status=1
fi
# The build's own lists (cmake/core_sources.cmake): the core, which every
# program compiles, and the options, which only the Linux and Windows
# programs add. The options are the files of options/, and only they.
listed() { cmake -DLIST="$1" -P ../cmake/print_sources.cmake; }
core=$(listed QM_CORE_SOURCES)
options=$(listed QM_OPTIONS_SOURCES)
for file in $options; do
  [[ "$file" == options/* ]] && continue
  echo "check-layers: $file is built for the Linux and Windows programs alone, outside options/" >&2
  status=1
done
for file in options/*.cpp; do
  grep -qxF "$file" <<<"$options" && continue
  echo "check-layers: $file is in options/ but not in QM_OPTIONS_SOURCES" >&2
  status=1
done
# What the DOS program and the page's module compile: the core, their
# hosts, the C functions they carry and the module's entry point, with
# every header these include, whatever its folder, must build freestanding.
freestanding=$(printf '%s\n' "$core" host/dos/*.cpp host/wasm/*.cpp host/freestanding/*.cpp \
  driver/wasm_main.cpp | sort -u)
while :; do
  more=$(for file in $freestanding; do
    sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"
  done | sort -u | while read -r header; do [ -f "$header" ] && echo "$header"; done)
  grown=$(printf '%s\n' "$freestanding" "$more" | grep . | sort -u)
  [ "$grown" = "$freestanding" ] && break
  freestanding=$grown
done
banned='std::string[^_]|std::vector|std::map|printf|\bnew [A-Za-z_]+[(;[]|\bthrow\b|\btry\b|<string>|<vector>|<map>|<cstdio>|<iostream>|<cstdlib>'
# shellcheck disable=SC2086  # one file a word: the names of src/ hold no blank
if grep -nHE "$banned" $freestanding; then
  echo "check-layers: the lines above are built into the DOS program or the page's module and use what a freestanding build lacks" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layers: clean"
exit "$status"
