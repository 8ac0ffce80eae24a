#!/usr/bin/env bash
# The Windows edition's own printing, for real: gdi_printer_test.exe prints two
# pages through GDI under Wine, in a Wine prefix of this script's own whose
# default printer is the queue of the tests' private CUPS scheduler
# (tests/platform/print_scheduler.sh), which Wine's printer driver reaches
# through CUPS_SERVER. The document the queue received is read back: two A4
# pages, both faces embedded, the Chinese header row on each. (Wine's
# PostScript driver embeds Carlito without a text map, so the digits are
# checked in the metafile test instead.) The machine's printers and its own
# scheduler are never touched; everything goes at the end.
#
# Usage: print_through_wine.sh GDI_PRINTER_TEST_EXE
set -euo pipefail
exe=$(readlink -f "$1")
cd "$(dirname "$0")/../../.."

# The scheduler runs as nobody when run as root: its folder outside the
# scratch folder, which is the user's own.
scheduler_dir=$(mktemp -d /tmp/tovimo-wine-print.XXXXXX)  # not TMPDIR: may be private
chmod 755 "$scheduler_dir"
link="$scheduler_dir/s"
stop_scheduler() {
  bash tests/platform/print_scheduler.sh stop "$link" >/dev/null 2>&1 || true
  rm -rf "$scheduler_dir"
}
TMPDIR="$scheduler_dir" bash tests/platform/print_scheduler.sh start "$link" >/dev/null || { stop_scheduler; exit 1; }
export CUPS_SERVER="$link/cups.sock"
jobs_folder="$link/out"

. scripts/wine-prefix.sh
wine_scratch_begin
trap 'wine_scratch_end; stop_scheduler' EXIT
[ -n "${DISPLAY:-}" ] || wine_screen_start
wine_prefix_make "$WINE_SCRATCH/prefix" >/dev/null 2>&1

fail() { echo "print_through_wine: $*" >&2; exit 1; }

TOVIMO_WINE_PRINT=1 timeout 120 wine "$exe" --gtest_filter='GdiPrinter.PrintsOnTheDefaultPrinter' ||
  fail "the print through GDI failed"

printed=""
for _ in $(seq 1 600); do
  printed=$(find "$jobs_folder" -name 'job_*.pdf' | head -1)
  [ -n "$printed" ] && break
  sleep 0.1
done
[ -n "$printed" ] || fail "no document reached the queue"

info=$(pdfinfo "$printed")
grep -q '^Pages: *2$' <<<"$info" || fail "not two pages: $info"
grep -q '^Page size: *595\(\.[0-9]*\)\? x 842\(\.[0-9]*\)\? pts (A4)' <<<"$info" || fail "not A4: $info"
fonts=$(pdffonts "$printed")
grep -q 'Carlito .* yes' <<<"$fonts" || fail "Carlito not embedded: $fonts"
grep -q 'WenQuanYi.* yes' <<<"$fonts" || fail "the Chinese face not embedded: $fonts"
header=$(pdftotext -layout "$printed" - | grep -c '班级 *姓名 *学号 *时间 *得分')
[ "$header" -eq 2 ] || fail "the header row is not on both pages"
echo "print_through_wine: two A4 pages printed through GDI, read back from $printed"
