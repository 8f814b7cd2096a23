#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wine prefix that the runs of qm_upgrd.exe under wine share (the fixture
# of "ctest -L windows"): "start" makes it afresh, with no Mono or Gecko
# installers, and keeps one wine server running for all the runs; "stop"
# ends that server and removes the prefix. Without wine it says so and exits
# with 77, which ctest counts as skipped.
#
#   bash tests/e2e/wine_prefix.sh start|stop PREFIX
set -euo pipefail
step=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if ! command -v wine >/dev/null; then
  echo "wine is not installed (bash scripts/test-windows.sh installs it)"
  exit 77
fi
case $step in
  start)
    [ ! -d "$WINEPREFIX" ] || { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
    mkdir -p "$WINEPREFIX"
    timeout 180 wineboot -i </dev/null >/dev/null 2>&1
    timeout 60 wineserver -w
    wineserver -p
    echo "wine prefix $WINEPREFIX ready"
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: wine_prefix.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
