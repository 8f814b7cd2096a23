#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the packages are reproducible: builds the Debian package, the
# Windows ZIP file, the DOS ZIP file and the web page's ZIP file twice, from two copies of the sources'
# tracked files (each a git repository of its own with one commit, as the
# packages are made from a commit) in two different folders, with two
# different umasks, one after the other, and compares each pair byte for
# byte. When the .deb files differ, shows which parts do.
#
#   bash scripts/check-reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" git
work=$(mktemp -d "${TMPDIR:-/tmp}/qm_repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "reproducible: FAILED: $*" >&2
  exit 1
}

version=$(bash "$root/scripts/lib/version.sh")
full=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
copies=("$work/one/qm_upgrd" "$work/second-folder/sources-of-qm_upgrd")
umasks=(022 002)
for i in 0 1; do
  copy=${copies[$i]}
  mkdir -p "$copy"
  git -C "$root" ls-files -z | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$copy"
  # The copy's own commit, of this moment: no package may depend on it.
  (cd "$copy" && git init -q && git add -A &&
    git -c user.name=check -c user.email=check@invalid commit -qm "copy $i")
  log=$work/build$i.log
  echo "== building the packages in $copy (umask ${umasks[$i]})"
  (
    umask "${umasks[$i]}"
    cd "$copy"
    bash scripts/package.sh --build-only
    cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQM_TESTS=OFF \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    cmake --build build-win -j8
    (cd build-win && cpack)
    bash scripts/package-dos.sh --build-only
    bash scripts/package-web.sh
  ) >"$log" 2>&1 || { tail -n 40 "$log"; fail "the build in $copy failed (the whole log: $log)"; }
  [ "$i" = 0 ] && sleep 2  # the second build at another time, to the second
done

status=0
for file in "build-pkg/qm-upgrd_${full}_amd64.deb" "build-win/qm_upgrd-$version-win64.zip" \
  build-dos/QM_UPGRD.ZIP "build-web/qm_upgrd-$version-web.zip"; do
  a=${copies[0]}/$file
  b=${copies[1]}/$file
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then fail "the builds left no $file"; fi
  if cmp -s "$a" "$b"; then
    echo "reproducible: $(basename "$file") is the same, byte for byte ($(stat -c %s "$a") bytes)"
    continue
  fi
  status=1
  echo "reproducible: FAILED: the two builds of $(basename "$file") differ" >&2
  case $file in
    *.deb)
      for side in a b; do
        mkdir "$work/$side"
        deb=$a
        [ "$side" = b ] && deb=$b
        (cd "$work/$side" && ar x "$deb" && dpkg-deb -R "$deb" tree && dpkg-deb -c "$deb" >listing)
      done
      diff "$work/a/listing" "$work/b/listing" >&2 || true
      (cd "$work/a" && find . -type f | sort | while read -r f; do
        cmp -s "$f" "../b/$f" || echo "  differs: $f" >&2
      done)
      ;;
    *) diff <(unzip -Z -v "$a") <(unzip -Z -v "$b") >&2 || true ;;
  esac
done
exit "$status"
