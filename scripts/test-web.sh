#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the site (scripts/build-web.sh) and runs its tests, the CTest label
# "web": the case folders through the WebAssembly module under Node
# (web.cases) and the page in headless Chromium (web.browser, which keeps
# its screenshots in build/tests/web-browser/). The Linux build in
# QM_BUILD_DIR (default build/) is configured with -DQM_WEB_SITE to hold
# these tests. Installs what is missing: Chromium, and node and npm when
# there is no node; puppeteer-core and axe-core from
# tests/web/package-lock.json.
#
#   bash scripts/test-web.sh
#
#   QM_WEB_BUILD_DIR  the site's build (default build-web/)
#   QM_BUILD_DIR      the Linux build (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
site=${QM_WEB_BUILD_DIR:-$root/build-web}/site

bash "$root/scripts/setup.sh"
bash "$root/scripts/build-web.sh"
bash "$root/scripts/setup.sh" chromium
command -v node >/dev/null || bash "$root/scripts/setup.sh" nodejs npm
echo "== npm ci in tests/web"
(cd "$root/tests/web" && npm ci --no-audit --no-fund --ignore-scripts)

echo "== building the tests in $build"
cmake -S "$root" -B "$build" -DQM_TESTS=ON -DQM_WEB_SITE="$site" >/dev/null
cmake --build "$build" -j8

echo "== the web page's tests: ctest -L web"
ctest --test-dir "$build" -L web --output-on-failure
