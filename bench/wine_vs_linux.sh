#!/usr/bin/env bash
# The 40-sheet in100_lianjia generation as a whole process: tovimo-generate.exe
# under Wine (a fresh prefix in a temporary folder, Chinese code page, its
# server kept running as it is on a desktop) beside tovimo-generate on Linux.
# Also a one-sheet generation and the start of each program alone (a usage
# error, ending before any work), so that the cost of starting and of one save
# under Wine show apart from the cost of each sheet.
# Medians of RUNS runs after one warm-up, each started from one Python process.
# Wall time, and the CPU time (user + system) of the process itself; Wine's
# server works in a process of its own, counted in neither.
#
# Usage: bench/wine_vs_linux.sh [WINDOWS_BUILD] [LINUX_BUILD] [RUNS]
#        (defaults: build/windows, build/release, 15)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build="${1:-build/windows}"
linux_build="${2:-build/release}"
runs="${3:-15}"
exe="$PWD/$windows_build/tools/tovimo-generate.exe"
tool="$PWD/$linux_build/tools/tovimo-generate"
for program in "$exe" "$tool"; do
  [ -f "$program" ] || { echo "wine_vs_linux.sh: $program is not built" >&2; exit 1; }
done

. scripts/wine-prefix.sh
wine_scratch_begin
wine_prefix_make "$WINE_SCRATCH/prefix"
linux_home="$WINE_SCRATCH/linux-home"
mkdir -p "$linux_home"

python3 - "$runs" "$exe" "$tool" "$linux_home" <<'PY'
import os, statistics, subprocess, sys, time

runs, exe, tool, linux_home = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
args = ["in100_lianjia", "--sheets", "40"]
usage_error = ["--sheets"]  # ends at once with status 2

def one_run(argv, env, expected):
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    code = os.waitstatus_to_exitcode(status)
    if code != expected:
        sys.exit(f"wine_vs_linux.sh: {' '.join(argv)} ended with {code}, not {expected}")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000

def medians(argv, env, expected=0):
    one_run(argv, env, expected)  # warms the page cache (and Wine's DLLs)
    done = [one_run(argv, env, expected) for _ in range(runs)]
    return (statistics.median(r[0] for r in done), statistics.median(r[1] for r in done))

linux_env = dict(os.environ, HOME=linux_home)
rows = [
    ("Wine:  tovimo-generate.exe in100_lianjia --sheets 40", medians(["wine", exe] + args, os.environ)),
    ("Linux: tovimo-generate in100_lianjia --sheets 40", medians([tool] + args, linux_env)),
    ("Wine:  tovimo-generate.exe in100_lianjia (1 sheet)", medians(["wine", exe, "in100_lianjia"], os.environ)),
    ("Linux: tovimo-generate in100_lianjia (1 sheet)", medians([tool, "in100_lianjia"], linux_env)),
    ("Wine:  tovimo-generate.exe start alone", medians(["wine", exe] + usage_error, os.environ, 2)),
    ("Linux: tovimo-generate start alone", medians([tool] + usage_error, linux_env, 2)),
]
print(f"{f'medians of {runs} runs, ms':<54} {'wall':>7}  {'cpu':>7}")
for name, (wall, cpu) in rows:
    print(f"{name:<54} {wall:7.1f}  {cpu:7.1f}")
(wine_wall, wine_cpu), (linux_wall, linux_cpu) = rows[0][1], rows[1][1]
print(f"Wine / Linux, whole process: {wine_wall / linux_wall:.2f}x wall, {wine_cpu / linux_cpu:.2f}x cpu")
PY
