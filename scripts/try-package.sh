#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the Debian package without installing it on this machine: unpacks it
# into a throw-away root (dpkg-deb -x) and upgrades a copy of the bundled
# sample with the unpacked program: status 0, nothing printed, MYSHELL.OLD
# the sample byte for byte, MYSHELL.CFG in the version 2.5 layout and, when
# a build's qm_upgrd is given, what that binary makes of the sample. Its
# --version shows the project's version.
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

version=$(bash "$root/scripts/version.sh")
shown=$("$program" --version | head -n 1)
[ "$shown" = "qm_upgrd $version" ] || fail "--version shows '$shown', not 'qm_upgrd $version'"

mkdir "$work/run" "$work/autopkgtest"
cp "$root/samples/MYSHELL.CFG" "$work/run/"
status=0
output=$(cd "$work/run" && "$program" MYSHELL) || status=$?
echo "usr/bin/qm_upgrd MYSHELL: exit status $status"
[ "$status" -eq 0 ] || fail "exit status $status, output: $output"
[ -z "$output" ] || fail "printed: $output"
cmp -s "$work/run/MYSHELL.OLD" "$root/samples/MYSHELL.CFG" || fail "MYSHELL.OLD differs from the sample"
cmp -s -n 17 "$work/run/MYSHELL.CFG" <(printf '[Quillmar V2.5]\r\n') ||
  fail "MYSHELL.CFG does not begin with the version 2.5 header"
[ ! -e "$work/run/upgrade.tmp" ] || fail "upgrade.tmp was left behind"
if [ -n "$built" ]; then
  mkdir "$work/built"
  cp "$root/samples/MYSHELL.CFG" "$work/built/"
  (cd "$work/built" && "$built" MYSHELL >/dev/null)
  cmp -s "$work/run/MYSHELL.CFG" "$work/built/MYSHELL.CFG" ||
    fail "MYSHELL.CFG differs from what $built makes"
fi
echo "== the autopkgtest debian/tests/upgrade-samples, with the unpacked program"
(cd "$root" && AUTOPKGTEST_TMP=$work/autopkgtest QM_UPGRD=$program sh debian/tests/upgrade-samples) ||
  fail "debian/tests/upgrade-samples"
same=""
[ -n "$built" ] && same=" and equals what the build makes"
echo "MYSHELL.OLD equals the sample; MYSHELL.CFG ($(wc -c <"$work/run/MYSHELL.CFG") bytes) is in" \
  "the version 2.5 layout$same; no upgrade.tmp left"
echo "try-package: OK"
