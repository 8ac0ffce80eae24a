#!/usr/bin/env bash
# Builds the Windows edition and runs its tests under Wine: one Wine prefix for
# all of them in a temporary folder, a Chinese locale (so Wine's ANSI code page
# is 936, as on a Chinese Windows), a virtual screen for the window's tests.
# Everything is made in a temporary folder and removed at the end.
#
#   scripts/test-windows.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh windows

. scripts/wine-prefix.sh
wine_scratch_begin
wine_screen_start
# Wine finds its printers through CUPS: none at all here, so that no test
# prints on the machine's printers (the printing test brings a scheduler of
# its own).
export CUPS_SERVER="$WINE_SCRATCH/no-print-service.sock"
echo "test-windows: making a Wine prefix in $WINE_SCRATCH/prefix"
wine_prefix_make "$WINE_SCRATCH/prefix"

status=0
ctest --test-dir build/windows --output-on-failure --timeout 600 "$@" || status=$?
# Stopped before this script ends: the server's helpers would otherwise hold
# the output of whoever runs this script open.
wineserver -k || true
exit "$status"
