#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages named, those of them that are missing. With
# no name, or with --build among them, the packages the build and the tests
# need: the one list of them. QM_FORCE_INSTALL=1 installs them all even when
# none is missing.
#
#   bash scripts/setup.sh                    the build's packages
#   bash scripts/setup.sh --build time       the build's packages and time
#   bash scripts/setup.sh zip unzip          zip and unzip alone
set -euo pipefail
build=(cmake make g++ libgtest-dev clang-format acl)
packages=()
[ "$#" -eq 0 ] && packages=("${build[@]}")
for name in "$@"; do
  if [ "$name" = --build ]; then packages+=("${build[@]}"); else packages+=("$name"); fi
done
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
