#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the Debian package is reproducible: builds it twice, from two
# copies of the sources' tracked files in two different folders, with two
# different umasks, and compares the two .deb files byte for byte. When they
# differ, shows which parts of the packages do.
#
#   bash scripts/check-reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qm_repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

copies=("$work/one/qm_upgrd" "$work/second-folder/sources-of-qm_upgrd")
umasks=(022 002)
for i in 0 1; do
  copy=${copies[$i]}
  mkdir -p "$copy"
  git -C "$root" ls-files -z | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$copy"
  echo "== building the package in $copy (umask ${umasks[$i]})"
  (umask "${umasks[$i]}" && bash "$copy/scripts/package.sh" --build-only >"$work/build$i.log" 2>&1) ||
    { cat "$work/build$i.log"; echo "reproducible: the build in $copy failed" >&2; exit 1; }
done
a=("${copies[0]}"/build-pkg/*.deb)
b=("${copies[1]}"/build-pkg/*.deb)
if cmp -s "${a[0]}" "${b[0]}"; then
  echo "reproducible: $(basename "${a[0]}") is the same, byte for byte ($(stat -c %s "${a[0]}") bytes)"
  exit 0
fi
echo "reproducible: FAILED: the two builds differ" >&2
for side in a b; do
  mkdir "$work/$side"
  deb=${a[0]}
  [ "$side" = b ] && deb=${b[0]}
  (cd "$work/$side" && ar x "$deb" && dpkg-deb -R "$deb" tree && dpkg-deb -c "$deb" >listing)
done
diff "$work/a/listing" "$work/b/listing" >&2 || true
(cd "$work/a" && find . -type f | sort | while read -r f; do
  cmp -s "$f" "../b/$f" || echo "  differs: $f" >&2
done)
exit 1
