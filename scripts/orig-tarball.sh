#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the upstream tarball of the Debian source package,
# qm-upgrd_VERSION.orig.tar.gz, from the commit checked out (git archive):
# every tracked file but debian/, in the folder qm-upgrd-VERSION/, compressed
# with gzip -9n. The same commit gives the same bytes. VERSION is the
# project's (scripts/lib/version.sh); debian/changelog's newest entry must be of
# that upstream version.
#
#   bash scripts/orig-tarball.sh [FOLDER]     (default build-pkg/)
#
# Prints the tarball's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-pkg}
version=$(bash "$root/scripts/lib/version.sh")
debian=$(sed -n '1s/^qm-upgrd (\([^)]*\)).*/\1/p' "$root/debian/changelog")
if [ "${debian%-*}" != "$version" ]; then
  echo "orig-tarball: debian/changelog's newest entry is $debian, not of version $version" >&2
  exit 1
fi
git -C "$root" rev-parse --verify -q HEAD >/dev/null || {
  echo "orig-tarball: $root is not a git checkout with a commit" >&2
  exit 1
}
mkdir -p "$out"
tarball=$(cd "$out" && pwd)/qm-upgrd_$version.orig.tar.gz
git -C "$root" -c tar.umask=0022 archive --format=tar --prefix="qm-upgrd-$version/" HEAD \
  -- . ':(exclude)debian' | gzip -9n >"$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
