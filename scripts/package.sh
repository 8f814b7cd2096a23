#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of qm_upgrd from a Release build of its own
# (build-pkg/), with the compiler and linker flags of Debian's packages
# (dpkg-buildflags, all hardening on), checks it with lintian (any error or
# warning fails), installs it with dpkg, and upgrades a copy of the bundled
# sample with the installed /usr/bin/qm_upgrd: status 0, nothing printed,
# MYSHELL.OLD the sample byte for byte, MYSHELL.CFG in the version 2.5 layout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_PACKAGE_BUILD_DIR:-$root/build-pkg}
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

fail() {
  echo "package: FAILED: $*" >&2
  exit 1
}

# What the build, cpack and the check need: dpkg-dev and file let cpack
# compute the package's Depends from the binary.
bash "$root/scripts/setup.sh" cmake make g++ dpkg-dev file lintian

echo "== Release build in $build"
flags() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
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
dpkg-deb --field "$deb" Package Version Architecture Depends | sed 's/^/  /'
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}')
while read -r f; do echo "  $f"; done <<<"$contents"
doc=./usr/share/doc/qm-upgrd
for f in ./usr/bin/qm_upgrd ./usr/share/man/man1/qm_upgrd.1.gz "$doc/copyright" \
  "$doc/changelog.gz" "$doc/changelog.Debian.gz"; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
# The project's version, as the build read it from CMakeLists.txt, in the
# package's and the manual page's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb --field "$deb" Version)" = "$version-1" ] ||
  fail "the package's version is not the project's $version, revision 1"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/qm_upgrd.1.gz | gzip -dc |
  grep -q "^\.TH QM_UPGRD 1 [0-9-]* \"qm_upgrd $version\"" ||
  fail "the manual page's footer does not show version $version"

echo "== lintian"
# Shown with the informational tags, and with the tags overridden in
# packaging/debian/qm-upgrd.lintian-overrides and the comment that says why
# (--show-overrides changes lintian's status, so the status is taken from a
# second run without it).
lintian --display-info --show-overrides "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true
lintian_status=0
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || lintian_status=$?
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (status $lintian_status)"
echo "lintian: no errors, no warnings"

echo "== dpkg -i"
$sudo dpkg -i "$deb" >/dev/null
package=$(dpkg-deb --field "$deb" Package)
[ "$(dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] ||
  fail "$package is not installed after dpkg -i"
owned=$(dpkg -L "$package")
grep -qx /usr/bin/qm_upgrd <<<"$owned" || fail "$package does not own /usr/bin/qm_upgrd"
[ -x /usr/bin/qm_upgrd ] || fail "/usr/bin/qm_upgrd is missing"
echo "installed $package $(dpkg-query -W -f='${Version}' "$package"): /usr/bin/qm_upgrd"
if [ -f /usr/share/man/man1/qm_upgrd.1.gz ]; then
  echo "installed /usr/share/man/man1/qm_upgrd.1.gz"
else
  echo "note: /usr/share/man/man1/qm_upgrd.1.gz is in the package but dpkg left it out here" \
    "(a path-exclude in /etc/dpkg/dpkg.cfg.d)"
fi

echo "== upgrading a copy of samples/MYSHELL.CFG with /usr/bin/qm_upgrd"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/samples/MYSHELL.CFG" "$work/"
status=0
output=$(cd "$work" && /usr/bin/qm_upgrd MYSHELL) || status=$?
echo "in $work: qm_upgrd MYSHELL, exit status $status"
[ "$status" -eq 0 ] || fail "exit status $status, output: $output"
[ -z "$output" ] || fail "printed: $output"
cmp -s "$work/MYSHELL.OLD" "$root/samples/MYSHELL.CFG" || fail "MYSHELL.OLD differs from the sample"
cmp -s -n 17 "$work/MYSHELL.CFG" <(printf '[Quillmar V2.5]\r\n') ||
  fail "MYSHELL.CFG does not begin with the version 2.5 header"
[ ! -e "$work/upgrade.tmp" ] || fail "upgrade.tmp was left behind"
# The same upgrade with the binary of the build gives the same new file.
mkdir "$work/build"
cp "$root/samples/MYSHELL.CFG" "$work/build/"
(cd "$work/build" && "$build/qm_upgrd" MYSHELL >/dev/null)
cmp -s "$work/MYSHELL.CFG" "$work/build/MYSHELL.CFG" ||
  fail "MYSHELL.CFG differs from what $build/qm_upgrd makes"
echo "MYSHELL.OLD equals the sample; MYSHELL.CFG ($(wc -c <"$work/MYSHELL.CFG") bytes) is in" \
  "the version 2.5 layout and equals the build's; no upgrade.tmp left"
echo "package: OK"
