#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the project's version, as project(qm_upgrd VERSION ...) in
# CMakeLists.txt gives it: the one place it is written, and the one way the
# scripts read it. With --date, the release's day instead, from its heading
# in CHANGELOG.md ("## [1.2.0] - 2027-01-01"); with --epoch, that day at
# 00:00 UTC in seconds since 1970, the time of every entry of the ZIP files;
# with --years, the copyright's years, the first release's to this one's.
# The three are computed where the configure step computes them, by
# cmake/release.cmake run as a script.
#
#   version=$(bash scripts/lib/version.sh)       # 1.2.0
#   date=$(bash scripts/lib/version.sh --date)   # 2027-01-01
#   epoch=$(bash scripts/lib/version.sh --epoch) # 1798761600
#   years=$(bash scripts/lib/version.sh --years) # 2026-2027
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(qm_upgrd VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "version: no VERSION in the project() of $root/CMakeLists.txt" >&2
  exit 1
fi
case ${1:-} in
  "") echo "$version" ;;
  --date | --epoch | --years)
    cmake -DQM_VERSION="$version" -DQM_PRINT="${1#--}" -P "$root/cmake/release.cmake"
    ;;
  *)
    echo "usage: version.sh [--date | --epoch | --years]" >&2
    exit 2
    ;;
esac
