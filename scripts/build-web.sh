#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page's site in build-web/site/: index.html, style.css, the
# page's script qm_upgrd.page.js, its service worker sw.js, its manifest and
# icon, the module qm_upgrd.js with qm_upgrd.wasm.js, and qm_upgrd.wasm (see
# cmake/wasm.cmake and web/site.cmake). Installs what is missing: clang,
# lld, and binaryen for wasm-opt.
#
#   bash scripts/build-web.sh
#
#   QM_WEB_BUILD_DIR  the build (default build-web/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_WEB_BUILD_DIR:-$root/build-web}

bash "$root/scripts/setup.sh" clang lld binaryen
echo "== building $build/site"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/wasm.cmake" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j8
