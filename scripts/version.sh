#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the project's version, as project(qm_upgrd VERSION ...) in
# CMakeLists.txt gives it: the one place it is written, and the one way the
# scripts read it. With --date, the release's day instead, from its heading
# in CHANGELOG.md ("## [1.2.0] - 2027-01-01"); with --epoch, that day at
# 00:00 UTC in seconds since 1970, the time of every entry of the ZIP files
# (cmake/release.cmake computes the same); with --years, the copyright's
# years: the first release's in CHANGELOG.md (its last heading) to this
# release's, or one year when they are the same (as cmake/release.cmake).
#
#   version=$(bash scripts/version.sh)           # 1.2.0
#   date=$(bash scripts/version.sh --date)       # 2027-01-01
#   epoch=$(bash scripts/version.sh --epoch)     # 1798761600
#   years=$(bash scripts/version.sh --years)     # 2026-2027
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(qm_upgrd VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "version: no VERSION in the project() of $root/CMakeLists.txt" >&2
  exit 1
fi
case ${1:-} in
  "") echo "$version" ;;
  --date | --epoch | --years)
    date=$(sed -n "s/^## \[${version//./\\.}\] - \([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\)\$/\1/p" \
      "$root/CHANGELOG.md")
    if [ -z "$date" ]; then
      echo "version: CHANGELOG.md has no heading \"## [$version] - YYYY-MM-DD\"" >&2
      exit 1
    fi
    case $1 in
      --date) echo "$date" ;;
      --epoch) date -u -d "$date" +%s ;;
      --years)
        first=$(sed -n 's/^## \[[0-9.]*\] - \([0-9]\{4\}\)-[0-9][0-9]-[0-9][0-9]$/\1/p' \
          "$root/CHANGELOG.md" | tail -n 1)
        if [ "$first" = "${date%%-*}" ]; then echo "$first"; else echo "$first-${date%%-*}"; fi
        ;;
    esac
    ;;
  *)
    echo "usage: version.sh [--date | --epoch | --years]" >&2
    exit 2
    ;;
esac
