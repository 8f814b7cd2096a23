#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages named, those of them that are missing; with
# none named, those the build and the tests need. QM_FORCE_INSTALL=1
# installs them all even when none is missing.
#
#   bash scripts/setup.sh [PACKAGE...]
set -euo pipefail
if [ "$#" -gt 0 ]; then
  packages=("$@")
else
  packages=(cmake make g++ libgtest-dev clang-format acl)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ "${QM_FORCE_INSTALL:-}" = 1 ] && missing=("${packages[@]}")
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
