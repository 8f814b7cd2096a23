#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of qm_upgrd from a Release build of its own
# (build-pkg/, or $QM_PACKAGE_BUILD_DIR), with the compiler and linker flags
# of Debian's packages (dpkg-buildflags, all hardening on), warnings fatal,
# the system's C++ runtime, and no path of the build in the binary; then
# checks what the package holds and runs lintian on it (any error or warning
# fails). Nothing is installed on this machine: scripts/try-package.sh tries
# the package in a throw-away root.
#
#   bash scripts/package.sh                  build, check, lintian
#   bash scripts/package.sh --build-only     build the .deb alone
#
# The package is reproducible: every time stamp in it is the newest entry's
# of packaging/debian/changelog (cmake/debian.cmake), and the same sources
# in another folder give the same bytes (scripts/check-reproducible.sh).
set -euo pipefail
# cpack gives the members of the .deb the modes of its own files: the same
# modes whatever the builder's umask.
umask 022
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_PACKAGE_BUILD_DIR:-$root/build-pkg}
build_only=false
[ "${1:-}" = --build-only ] && build_only=true

fail() {
  echo "package: FAILED: $*" >&2
  exit 1
}

# What the build, cpack and the check need: dpkg-dev and file let cpack
# compute the package's Depends from the binary.
bash "$root/scripts/setup.sh" cmake make g++ dpkg-dev file lintian

echo "== Release build in $build"
mkdir -p "$build"
build=$(cd "$build" && pwd)
flags() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
# dpkg-buildflags maps the sources' folder to "."; the build's folder is
# mapped too, wherever it is.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF \
  -DQM_STATIC_RUNTIME=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$build=build" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

echo "== cpack"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack"; }
debs=("$build"/*.deb)
if [ ! -f "${debs[0]}" ] || [ "${#debs[@]}" -ne 1 ]; then
  fail "cpack made no single .deb in $build"
fi
deb=${debs[0]}
echo "built $deb"
$build_only && exit 0

dpkg-deb --field "$deb" Package Version Architecture Depends | sed 's/^/  /'
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}')
while read -r f; do echo "  $f"; done <<<"$contents"
doc=./usr/share/doc/qm-upgrd
for f in ./usr/bin/qm_upgrd ./usr/share/man/man1/qm_upgrd.1.gz "$doc/copyright" \
  "$doc/changelog.gz" "$doc/changelog.Debian.gz"; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
# The project's version in the package's and the manual page's.
version=$(bash "$root/scripts/version.sh")
[ "$(dpkg-deb --field "$deb" Version)" = "$version-1" ] ||
  fail "the package's version is not the project's $version, revision 1"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/qm_upgrd.1.gz | gzip -dc |
  grep -q "^\.TH QM_UPGRD 1 [0-9-]* \"qm_upgrd $version\"" ||
  fail "the manual page's footer does not show version $version"
# Debian links its own C++ runtime: the package depends on it.
dpkg-deb --field "$deb" Depends | grep -q 'libstdc++6' ||
  fail "the package does not depend on libstdc++6: is the runtime linked in?"

echo "== lintian"
# Shown with the informational tags, and with any tag overridden in
# packaging/debian/ and the comment that says why (--show-overrides changes
# lintian's status, so the status is taken from a second run without it).
lintian --display-info --show-overrides "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true
lintian_status=0
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || lintian_status=$?
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (status $lintian_status)"
echo "lintian: no errors, no warnings"
echo "== cmake --install, outside the package"
# The same build installed by hand: the Debian-only files stay out.
installed=$(mktemp -d "${TMPDIR:-/tmp}/qm_install.XXXXXX")
trap 'rm -rf "$installed"' EXIT
cmake --install "$build" --prefix "$installed" >/dev/null
[ -x "$installed/bin/qm_upgrd" ] || fail "cmake --install gave no bin/qm_upgrd"
[ ! -e "$installed/share/doc/qm-upgrd/changelog.Debian.gz" ] ||
  fail "cmake --install installed changelog.Debian.gz, a file of the package alone"
echo "installed: $(cd "$installed" && find . -type f | sort | tr '\n' ' ')"
echo "package: OK ($deb; try it with: bash scripts/try-package.sh)"
