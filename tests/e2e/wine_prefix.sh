#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wine prefix that the runs of qm_upgrd.exe under wine share (the fixture
# of "ctest -L windows"): "start" makes it afresh, with no Mono or Gecko
# installers, and keeps wine running for all the runs; "stop" ends it and
# removes the prefix. Without wine it says so and exits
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
    # A wine program that waits on its input for the whole label run keeps
    # wine's own processes running, started here with no output: a test
    # whose run started them would have its output held open by them, and
    # ctest would wait for it until the test's time limit. The server and
    # the waiting program are bounded should "stop" never run.
    setsid bash -c 'sleep 1800 | wine cmd >/dev/null 2>&1' </dev/null >/dev/null 2>&1 &
    echo "$!" >"$WINEPREFIX.keeper"
    timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1
    echo "wine prefix $WINEPREFIX ready"
    ;;
  stop)
    [ ! -f "$WINEPREFIX.keeper" ] || kill -- "-$(cat "$WINEPREFIX.keeper")" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$WINEPREFIX.keeper"
    ;;
  *)
    echo "usage: wine_prefix.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
