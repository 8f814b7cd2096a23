#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source and binary packages of qm_upgrd as Debian would,
# from the commit checked out: the upstream tarball from git archive
# (scripts/orig-tarball.sh), the sources unpacked beside it with debian/, and
# dpkg-buildpackage -us -uc there, which runs debian/rules (CMake through
# debhelper, the system's C++ runtime, dpkg-buildflags' optimisation and
# hardening flags, every test by dh_auto_test). A warning does not stop the
# package's build, as a newer compiler may warn of what is no fault; here it
# fails the script afterwards, as the project's other builds do. All of it
# happens in build-pkg/ (or $QM_PACKAGE_BUILD_DIR), where the packages are
# left:
#
#   build-pkg/qm-upgrd_VERSION-REVISION_amd64.deb      the package
#   build-pkg/qm-upgrd_VERSION-REVISION.dsc, .debian.tar.xz, qm-upgrd_VERSION.orig.tar.gz
#   build-pkg/qm-upgrd_VERSION-REVISION_amd64.changes  checked by lintian --pedantic
#   build-pkg/qm-upgrd-VERSION/                        the unpacked sources and the build
#
# Then checks what the package holds and runs lintian on the .changes (any
# error or warning fails). The version and revision are debian/changelog's
# newest entry's; its upstream part must be the project's version. Nothing is
# installed on this machine: scripts/try-package.sh tries the package in a
# throw-away root.
#
#   bash scripts/package.sh                  build (with the tests), check, lintian
#   bash scripts/package.sh --build-only     build the packages alone, without the tests
#
# The package is reproducible: its time stamps are the newest entry's of
# debian/changelog, and the same sources in another folder give the same
# bytes (scripts/check-reproducible.sh).
set -euo pipefail
export LC_ALL=C.UTF-8
umask 022
root=$(cd "$(dirname "$0")/.." && pwd)
out=${QM_PACKAGE_BUILD_DIR:-$root/build-pkg}
build_only=false
[ "${1:-}" = --build-only ] && build_only=true

fail() {
  echo "package: FAILED: $*" >&2
  exit 1
}

bash "$root/scripts/setup.sh" --build git dpkg-dev debhelper lintian xz-utils

version=$(bash "$root/scripts/lib/version.sh")
full=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "${full%-*}" = "$version" ] ||
  fail "debian/changelog's newest entry is $full, not of the project's version $version"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "package: note: the tracked files have changes that are not committed; the package is" \
    "built from the commit $(git -C "$root" rev-parse --short HEAD)"
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
echo "== the source package in $out"
rm -rf "${out:?}/qm-upgrd-$version" "$out"/qm-upgrd_* "$out"/qm-upgrd-dbgsym_*
bash "$root/scripts/orig-tarball.sh" "$out" >/dev/null
tar -xzf "$out/qm-upgrd_$version.orig.tar.gz" -C "$out"
tree=$out/qm-upgrd-$version
git -C "$root" archive --format=tar HEAD debian | tar -xf - -C "$tree"

echo "== dpkg-buildpackage -us -uc in $tree"
options="parallel=$(($(nproc) < 8 ? $(nproc) : 8))"
$build_only && options="$options nocheck"
log=$out/build.log
(cd "$tree" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc >"$log" 2>&1) ||
  { tail -n 60 "$log"; fail "dpkg-buildpackage (the whole log: $log)"; }
grep -E '^ *[0-9]+% tests passed|tests failed out of' "$log" || true
! grep -E ': warning: ' "$log" || fail "the package's build shows the warnings above"
# The compiler's optimisation is dpkg-buildflags' alone: no build type adds
# its own after it.
grep -q -- ' -O2 .*/src/driver/main\.cpp' "$log" || fail "src/driver/main.cpp was not compiled with -O2"
if grep -m 3 -E -- ' -O3 | -DNDEBUG ' "$log"; then
  fail "a build type's flags were added after dpkg-buildflags' (above)"
fi
deb=$out/qm-upgrd_${full}_amd64.deb
changes=$out/qm-upgrd_${full}_amd64.changes
if [ ! -f "$deb" ] || [ ! -f "$changes" ]; then fail "dpkg-buildpackage left no $deb and $changes"; fi
echo "built $deb"
$build_only && exit 0

dpkg-deb --field "$deb" Package Version Architecture Depends Suggests | sed 's/^/  /'
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}')
while read -r f; do echo "  $f"; done <<<"$contents"
doc=./usr/share/doc/qm-upgrd
for f in ./usr/bin/qm_upgrd ./usr/share/man/man1/qm_upgrd.1.gz "$doc/copyright" \
  "$doc/changelog.gz" "$doc/changelog.Debian.gz" "$doc/README.md.gz"; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
# The samples the README and the manual point to, byte for byte (each
# compressed where debhelper compresses it).
for sample in "$root"/samples/*; do
  f=$doc/examples/$(basename "$sample")
  if grep -qx -- "$f.gz" <<<"$contents"; then
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$f.gz" | gzip -dc | cmp -s - "$sample" ||
      fail "$f.gz is not samples/$(basename "$sample")"
  else
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$f" | cmp -s - "$sample" ||
      fail "the package's $f is not samples/$(basename "$sample")"
  fi
done
[ "$(dpkg-deb --field "$deb" Version)" = "$full" ] ||
  fail "the package's version is not debian/changelog's $full"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/qm_upgrd.1.gz | gzip -dc |
  grep -q "^\.TH QM_UPGRD 1 $(bash "$root/scripts/lib/version.sh" --date) \"qm_upgrd $version\"" ||
  fail "the manual page's footer does not show version $version and the release's date"
# Debian links its own C++ runtime: the package depends on it.
dpkg-deb --field "$deb" Depends | grep -q 'libstdc++6' ||
  fail "the package does not depend on libstdc++6: is the runtime linked in?"
# debian/copyright and LICENSE give the years of the changelog's releases
# (the build's configure step also holds LICENSE to them).
years=$(bash "$root/scripts/lib/version.sh" --years)
[ "$(grep '^Copyright: ' "$root/debian/copyright" | sort -u)" = "Copyright: $years The qm_upgrd authors" ] ||
  fail "debian/copyright's Copyright lines do not all say $years, the years of CHANGELOG.md's releases"
grep -qx "Copyright (c) $years The qm_upgrd authors" "$root/LICENSE" ||
  fail "LICENSE does not say $years, the years of CHANGELOG.md's releases"
# debian/copyright gives LICENSE's text as the Expat license.
license=$(sed -n '/^Permission/,$p' "$root/LICENSE")
sed -n '/^ Permission/,$p' "$root/debian/copyright" | sed 's/^ //; s/^\.$//' |
  cmp -s - <(printf '%s\n' "$license") || fail "debian/copyright's Expat text is not LICENSE's"

echo "== lintian --pedantic $(basename "$changes")"
lintian --pedantic --display-info --show-overrides "$changes" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true
lintian_status=0
lintian --pedantic --fail-on error,warning "$changes" >/dev/null 2>&1 || lintian_status=$?
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (status $lintian_status)"
echo "lintian: no errors, no warnings"

echo "== cmake --install, outside the package"
installed=$(mktemp -d "${TMPDIR:-/tmp}/qm_install.XXXXXX")
trap 'rm -rf "$installed"' EXIT
cmake --install "$tree/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" --prefix "$installed" >/dev/null
[ -x "$installed/bin/qm_upgrd" ] || fail "cmake --install gave no bin/qm_upgrd"
echo "installed: $(cd "$installed" && find . -type f | sort | tr '\n' ' ')"
echo "package: OK ($deb; try it with: bash scripts/try-package.sh)"
