#!/usr/bin/env bash
# Printing 40 sheets, press to job accepted, against the tests' private CUPS
# scheduler (tests/platform/print_scheduler.sh) in a temporary folder; the
# machine's own printers are never touched. The queue is paused, so that it
# takes and holds every job without running its filters during the timing; the
# jobs are cancelled and the scheduler stopped at the end. Medians over
# REPETITIONS; the print button's target is under 1 s.
#
# Usage: bench/print_40.sh [BUILD_DIR] [REPETITIONS]   (defaults: build/release, 15)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
repetitions="${2:-15}"
bench="$build/bench/bench_print"
[ -x "$bench" ] || { echo "print_40.sh: $bench is not built" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tovimo-print40-XXXXXX")"
link="$scratch/scheduler"
stop() {
  bash tests/platform/print_scheduler.sh stop "$link" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap stop EXIT
bash tests/platform/print_scheduler.sh start "$link" >/dev/null
export CUPS_SERVER="$link/cups.sock"
cupsdisable tovimo-pdf

HOME="$scratch" TMPDIR="$scratch" "$bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.01
cancel -a tovimo-pdf >/dev/null 2>&1 || true
