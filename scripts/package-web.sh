#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the web page's release file, qm_upgrd-VERSION-web.zip, in the site's
# build folder (default build-web/): its folder qm_upgrd-VERSION-web holds
# the site (scripts/build-web.sh), LICENSE.txt and the samples the page is
# tried on (samples/, as they are), for any static web host or to open from
# the disk. Reproducible: the files in name order, each
# dated the release's day in CHANGELOG.md at midnight UTC, with fixed modes
# and no extra fields, so two builds of one version give the same bytes.
#
#   bash scripts/package-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_WEB_BUILD_DIR:-$root/build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
export QM_WEB_BUILD_DIR=$build
version=$(bash "$root/scripts/version.sh")
date=$(bash "$root/scripts/version.sh" --date)

bash "$root/scripts/build-web.sh" >/dev/null
bash "$root/scripts/setup.sh" zip unzip
name=qm_upgrd-$version-web
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage"
cp "$build"/site/* "$stage/"
cp "$root/LICENSE" "$stage/LICENSE.txt"
mkdir "$stage/samples"
cp "$root"/samples/* "$stage/samples/"
chmod 755 "$stage" "$stage/samples"
find "$stage" -type f -exec chmod 644 {} +
export TZ=UTC
find "$build/package" -exec touch -d "$date 00:00:00" {} +
zip_file=$build/$name.zip
rm -f "$zip_file"
(cd "$build/package" && find "$name" -type f | LC_ALL=C sort |
  zip -X -D -q -@ "$zip_file")
echo "== $zip_file"
unzip -l "$zip_file"
