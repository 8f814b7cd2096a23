#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the Debian package without installing it on this machine: unpacks it
# into a throw-away root (dpkg-deb -x) and runs the package's autopkgtest
# with the unpacked program (the bundled samples upgraded to the expected
# files); when a build's qm_upgrd is given, the new MYSHELL.CFG is also what
# that binary makes of the sample. Its --version shows the project's version.
#
#   bash scripts/try-package.sh [PACKAGE.deb [BUILT_QM_UPGRD]]
#       (default: the one qm-upgrd_*.deb that scripts/package.sh left in
#       build-pkg/, and the qm_upgrd of its build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-}
built=${2:-}
if [ -z "$deb" ]; then
  debs=("$root"/build-pkg/qm-upgrd_*.deb)
  deb=${debs[0]}
  if [ "${#debs[@]}" -ne 1 ] || [ ! -f "$deb" ]; then
    echo "try-package: no single qm-upgrd_*.deb in build-pkg/: run scripts/package.sh" >&2
    exit 1
  fi
  for program in "$root"/build-pkg/qm-upgrd-*/obj-*/qm_upgrd; do
    [ -x "$program" ] && built=$program
  done
fi

fail() {
  echo "try-package: FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/qm_try.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/qm_upgrd
[ -x "$program" ] || fail "$deb holds no usr/bin/qm_upgrd"
echo "== $(basename "$deb") unpacked into $work/root"

version=$(bash "$root/scripts/lib/version.sh")
shown=$("$program" --version | head -n 1)
[ "$shown" = "qm_upgrd $version" ] || fail "--version shows '$shown', not 'qm_upgrd $version'"

mkdir "$work/autopkgtest"
echo "== the autopkgtest debian/tests/upgrade-samples, with the unpacked program"
(cd "$root" && AUTOPKGTEST_TMP=$work/autopkgtest QM_UPGRD=$program sh debian/tests/upgrade-samples) ||
  fail "debian/tests/upgrade-samples"
if [ -n "$built" ]; then
  mkdir "$work/built"
  cp "$root/samples/MYSHELL.CFG" "$work/built/"
  (cd "$work/built" && "$built" MYSHELL >/dev/null)
  cmp -s "$work/autopkgtest/MYSHELL.CFG" "$work/built/MYSHELL.CFG" ||
    fail "MYSHELL.CFG differs from what $built makes"
  echo "MYSHELL.CFG ($(wc -c <"$work/built/MYSHELL.CFG") bytes) equals what the build makes"
fi
echo "try-package: OK"
