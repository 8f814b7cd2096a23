#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the layers of src/ read one way (driver, then the two upgrades,
# then the run's state, then text I/O, then the host) and that nothing above
# the host uses what a freestanding DOS build lacks.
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
  # The entry point picks the host of the platform it is built for.
  [ "$file" = driver/main.cpp ] && [ "$to" = host ] && continue
  if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
    echo "check-layers: $file includes $to/, which is not below $from/" >&2
    status=1
  fi
done < <(grep -rn '^#include "' --include='*.cpp' --include='*.h' driver legacy keyed state textio host)
# Each platform's host is its own: only the entry point names one, and the
# Linux host's parts in src/host/posix/ are seen by nothing else.
if grep -rn '^#include "host/posix/' --include='*.cpp' --include='*.h' driver legacy keyed state textio host |
  grep -v '^host/posix/' | grep -v '^driver/main.cpp'; then
  echo "check-layers: the lines above reach into the Linux host" >&2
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
