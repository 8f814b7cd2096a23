#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the site (scripts/build-web.sh) and serves build-web/site/ on
# 127.0.0.1 for a look in a browser; Ctrl-C ends it.
#
#   bash scripts/serve-web.sh [PORT]     (default 8025)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build-web.sh"
bash "$root/scripts/setup.sh" python3
port=${1:-8025}
echo "== serving ${QM_WEB_BUILD_DIR:-$root/build-web}/site on http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "${QM_WEB_BUILD_DIR:-$root/build-web}/site"
