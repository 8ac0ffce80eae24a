#!/usr/bin/env bash
# The 40-sheet in100_lianjia generation as a whole process, beside the same
# command inside one process (bench_workbook's BM_Command) plus a bare process
# start (/bin/true). Medians of RUNS runs, each process started the same way
# (fork and exec from one Python process). Two figures each: wall time, and
# CPU time (user + system), which a busy machine disturbs far less; wall time
# also holds the waits for the disk (the save syncs file and folder).
#
# Usage: bench/whole_process.sh [BUILD_DIR] [RUNS]   (defaults: build/release, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-20}"
tool="$build/tools/tovimo-generate"
bench="$build/bench/bench_workbook"
for program in "$tool" "$bench"; do
  [ -x "$program" ] || { echo "whole_process.sh: $program is not built" >&2; exit 1; }
done

home="$(mktemp -d "${TMPDIR:-/tmp}/tovimo-whole-XXXXXX")"
trap 'rm -rf "$home"' EXIT

# The command in one process: medians of BM_Command over as many repetitions,
# "wall cpu" in ms.
in_process="$(HOME="$home" "$bench" --benchmark_filter='^BM_Command$' \
  --benchmark_repetitions="$runs" --benchmark_min_time=0.1 --benchmark_format=csv \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk -F, '$1 == "\"BM_Command_median\"" && $5 == "ms" {print $3, $4}')"
[ -n "$in_process" ] || { echo "whole_process.sh: no BM_Command figure" >&2; exit 1; }

HOME="$home" python3 - "$tool" "$runs" $in_process <<'PY'
import os, statistics, subprocess, sys, time

tool, runs = sys.argv[1], int(sys.argv[2])
in_wall, in_cpu = float(sys.argv[3]), float(sys.argv[4])

def one_run(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    if status != 0:
        sys.exit(f"whole_process.sh: {argv[0]} failed ({status})")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000

def medians(argv):
    one_run(argv)  # warms the page cache
    runs_done = [one_run(argv) for _ in range(runs)]
    return (statistics.median(r[0] for r in runs_done),
            statistics.median(r[1] for r in runs_done))

whole = medians([tool, "in100_lianjia", "--sheets", "40"])
bare = medians(["/bin/true"])
in_process = (in_wall, in_cpu)
print(f"medians of {runs} runs, ms                     wall      cpu")
rows = [("whole process (tovimo-generate ... --sheets 40)", whole),
        ("in-process command (BM_Command)", in_process),
        ("bare process start (/bin/true)", bare)]
for name, (wall, cpu) in rows:
    print(f"{name:<47} {wall:7.1f}  {cpu:7.1f}")
for i, kind in enumerate(("wall", "cpu")):
    base = in_process[i] + bare[i]
    ratio = whole[i] / base
    print(f"{kind}: whole / (in-process + bare start) = {ratio:.2f} "
          f"({'within' if ratio <= 1.5 else 'over'} 1.5)")
PY
