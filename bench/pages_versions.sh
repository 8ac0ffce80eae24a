#!/usr/bin/env bash
# Pages and PDF of 40 sheets (bench_pages' BM_PagesAndPdf), this build beside
# the same benchmark built from an earlier commit (BASE, from `git archive`,
# with the libharu that commit used: Debian's shared build before the
# project's patched one). The two run in turn, RUNS times each, so that a busy
# machine disturbs both alike; each run's figure is the benchmark's CPU time
# per iteration. Ends with the medians, the ratio of the medians and the
# median of the ratios of runs made back to back, and the PDFs' sizes.
#
# Usage: bench/pages_versions.sh [BUILD_DIR] [RUNS] [BASE]
#        (defaults: build/release, 15, 3c4c881)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-15}"
base="${3:-3c4c881}"
bench="$build/bench/bench_pages"
[ -x "$bench" ] || { echo "pages_versions.sh: $bench is not built" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tovimo-pages-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/base-src"
git archive "$base" | tar -x -C "$scratch/base-src"
cmake -S "$scratch/base-src" -B "$scratch/base-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVIMO_XLSXWRITER_PREFIX="$PWD/build/linux-deps" >"$scratch/base-configure.log" 2>&1 ||
  { cat "$scratch/base-configure.log" >&2; exit 1; }
cmake --build "$scratch/base-build" --target bench_pages >"$scratch/base-build.log" 2>&1 ||
  { tail -30 "$scratch/base-build.log" >&2; exit 1; }

python3 - "$bench" "$scratch/base-build/bench/bench_pages" "$base" "$runs" <<'PY'
import json, statistics, subprocess, sys

ours, theirs, base, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def one_run(program):
    out = subprocess.run([program, "--benchmark_filter=^BM_PagesAndPdf$",
                          "--benchmark_min_time=0.5", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    result = json.loads(out)["benchmarks"][0]
    return result["cpu_time"], result.get("bytes", 0)

pairs = [(one_run(ours), one_run(theirs)) for _ in range(runs)]
mine = statistics.median(a[0] for a, _ in pairs)
earlier = statistics.median(b[0] for _, b in pairs)
paired = statistics.median(a[0] / b[0] for a, b in pairs)
print(f"pages and PDF of 40 sheets, CPU ms, medians of {runs} runs")
print(f"  this build          {mine:7.1f}   PDF {pairs[0][0][1] / 1024:6.1f} KB")
print(f"  built from {base:<8} {earlier:7.1f}   PDF {pairs[0][1][1] / 1024:6.1f} KB")
print(f"  this / {base}: {mine / earlier:.2f} (medians), {paired:.2f} (median of pairs); "
      f"{'within' if mine <= 50 else 'over'} the 50 ms goal")
PY
