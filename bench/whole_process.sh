#!/usr/bin/env bash
# The 40-sheet in100_lianjia generation as a whole process, beside the same
# generation built from an earlier commit (BASE, built in a temporary folder
# from `git archive`), the same command inside one process (bench_workbook's
# BM_Command) and a bare process start (/bin/true). The two builds run in
# turn, so that a busy machine disturbs both alike. Medians of RUNS runs, each
# process started the same way (fork and exec from one Python process). Two
# figures each: wall time, and CPU time (user + system), which a busy machine
# disturbs far less; wall time also holds the waits for the disk (the save
# syncs file and folder). Ends with the ratio of CPU times, this build over
# BASE, as the ratio of the medians and as the median of the ratios of runs
# made back to back (which holds steadier on a machine whose speed drifts),
# and whether the latter is cut by a quarter.
#
# Usage: bench/whole_process.sh [BUILD_DIR] [RUNS] [BASE]
#        (defaults: build/release, 40, f651e48)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-40}"
base="${3:-f651e48}"
tool="$build/tools/tovimo-generate"
bench="$build/bench/bench_workbook"
for program in "$tool" "$bench"; do
  [ -x "$program" ] || { echo "whole_process.sh: $program is not built" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tovimo-whole-XXXXXX")"
# A runtime folder of the run's own, held in memory as a desktop session's
# is (/run/user/UID): the workbook's parts go there (the save's lock goes to
# the state folder under the run's home), and nothing under the machine's
# temporary folder. On disk where there is no
# /dev/shm.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  runtime="$(mktemp -d /dev/shm/tovimo-whole-run-XXXXXX)"
else
  runtime="$scratch/runtime"
  mkdir -m 0700 "$runtime"
fi
trap 'rm -rf "$scratch" "$runtime"' EXIT
home="$scratch/home"
mkdir -p "$home" "$scratch/base-src"

# The earlier commit, built as a release build the same way.
git archive "$base" | tar -x -C "$scratch/base-src"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The same static libxlsxwriter as this build's (a base that has none of its own).
cmake -S "$scratch/base-src" -B "$scratch/base-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOVIMO_XLSXWRITER_PREFIX="$PWD/build/linux-deps" \
  "${launcher[@]}" >"$scratch/base-configure.log" 2>&1 ||
  { cat "$scratch/base-configure.log" >&2; exit 1; }
cmake --build "$scratch/base-build" --target tovimo-generate >"$scratch/base-build.log" 2>&1 ||
  { tail -30 "$scratch/base-build.log" >&2; exit 1; }
base_tool="$scratch/base-build/tools/tovimo-generate"

# The command in one process: medians of BM_Command over as many repetitions,
# "wall cpu" in ms.
in_process="$(HOME="$home" XDG_STATE_HOME= XDG_RUNTIME_DIR="$runtime" "$bench" --benchmark_filter='^BM_Command$' \
  --benchmark_repetitions="$runs" --benchmark_min_time=0.1 --benchmark_format=csv \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk -F, '$1 == "\"BM_Command_median\"" && $5 == "ms" {print $3, $4}')"
[ -n "$in_process" ] || { echo "whole_process.sh: no BM_Command figure" >&2; exit 1; }

HOME="$home" XDG_STATE_HOME= XDG_RUNTIME_DIR="$runtime" python3 - "$tool" "$base_tool" "$base" "$runs" $in_process <<'PY'
import os, statistics, subprocess, sys, time

tool, base_tool, base, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
in_wall, in_cpu = float(sys.argv[5]), float(sys.argv[6])

def one_run(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    if status != 0:
        sys.exit(f"whole_process.sh: {argv[0]} failed ({status})")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000

def runs_in_turn(commands):
    for argv in commands:
        one_run(argv)  # warms the page cache
    done = [[] for _ in commands]
    for _ in range(runs):
        for i, argv in enumerate(commands):
            done[i].append(one_run(argv))
    return done

def medians(done):
    return (statistics.median(r[0] for r in done), statistics.median(r[1] for r in done))

arguments = ["in100_lianjia", "--sheets", "40"]
done = runs_in_turn([[tool] + arguments, [base_tool] + arguments, ["/bin/true"]])
whole, earlier, bare = (medians(d) for d in done)
# The two builds' CPU times compared run by run: each pair ran back to back,
# so a machine busier at one time than another disturbs both alike.
paired = statistics.median(a[1] / b[1] for a, b in zip(done[0], done[1]))
in_process = (in_wall, in_cpu)
print(f"medians of {runs} runs, ms                     wall      cpu")
rows = [("whole process (tovimo-generate ... --sheets 40)", whole),
        (f"the same, built from {base}", earlier),
        ("in-process command (BM_Command)", in_process),
        ("bare process start (/bin/true)", bare)]
for name, (wall, cpu) in rows:
    print(f"{name:<47} {wall:7.1f}  {cpu:7.1f}")
for i, kind in enumerate(("wall", "cpu")):
    base_time = in_process[i] + bare[i]
    ratio = whole[i] / base_time
    print(f"{kind}: whole / (in-process + bare start) = {ratio:.2f} "
          f"({'within' if ratio <= 1.5 else 'over'} 1.5)")
print(f"cpu: this build / {base} = {whole[1] / earlier[1]:.2f} (medians); "
      f"{paired:.2f} (median of the runs in pairs: "
      f"{'cut by a quarter or more' if paired <= 0.75 else 'not cut by a quarter'})")
PY
