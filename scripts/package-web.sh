#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the web page's release file, qm_upgrd-VERSION-web.zip, in the site's
# build folder (default build-web/): its folder qm_upgrd-VERSION-web holds
# the site (scripts/build-web.sh), LICENSE.txt and the samples the page is
# tried on (samples/, as they are), for any static web host or to open from
# the disk. Reproducible as the Windows and DOS ZIP files are, by the same
# maker (scripts/lib/zip-tree.py): the entries in byte order, each dated the
# release's day in CHANGELOG.md at midnight UTC, with no attributes of the
# build host, so two builds of one version give the same bytes.
#
#   bash scripts/package-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_WEB_BUILD_DIR:-$root/build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
export QM_WEB_BUILD_DIR=$build
version=$(bash "$root/scripts/lib/version.sh")
epoch=$(bash "$root/scripts/lib/version.sh" --epoch)

bash "$root/scripts/build-web.sh" >/dev/null
bash "$root/scripts/setup.sh" python3 unzip
name=qm_upgrd-$version-web
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage"
cp "$build"/site/* "$stage/"
cp "$root/LICENSE" "$stage/LICENSE.txt"
mkdir "$stage/samples"
cp "$root"/samples/* "$stage/samples/"
zip_file=$build/$name.zip
rm -f "$zip_file"
python3 "$root/scripts/lib/zip-tree.py" --unix "$zip_file" "$build/package" "$epoch" "$name"
echo "== $zip_file"
unzip -l "$zip_file"
