#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the project's version, as project(qm_upgrd VERSION ...) in
# CMakeLists.txt gives it: the one place it is written, and the one way the
# scripts read it.
#
#   version=$(bash scripts/version.sh)       # 1.1.0
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(qm_upgrd VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "version: no VERSION in the project() of $root/CMakeLists.txt" >&2
  exit 1
fi
echo "$version"
