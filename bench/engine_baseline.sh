#!/bin/bash
# Today's engine beside the engine of an earlier commit (547a853, before
# sheets could avoid repeats): 40 lists of in100_lianjia, "不重复" unticked.
# Both are built alike from their own worksheet/ and catalogue/ sources into
# one benchmark program and timed in the same run, interleaved; the medians and
# their ratio are printed last.
#   bench/engine_baseline.sh [COMMIT]   (REPETITIONS=15 by default)
set -euo pipefail

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
base=${1:-547a853}
repetitions=${REPETITIONS:-15}
cxx=${CXX:-c++}
flags=(-O3 -DNDEBUG -std=c++20)

work=$(mktemp -d "${TMPDIR:-/tmp}/tovimo-engine-baseline.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/base"
git -C "$root" archive "$base" worksheet catalogue core platform/random_source.hpp |
    tar -x -C "$work/base"

# compile TREE LABEL [NAMESPACE]: the engine, the catalogue, the control
# variable and the benchmark of one tree, into objects under $work/LABEL.
compile() {
    local tree=$1 label=$2 space=${3:-}
    local out="$work/obj-$label" defines=(-DENGINE_LABEL="\"$label\"")
    [ -n "$space" ] && defines+=(-Dtovimo="$space")
    mkdir -p "$out"
    local sources=("$tree"/worksheet/engine.cpp "$tree"/catalogue/*.cpp)
    for state in "$tree"/worksheet/program_state.cpp "$tree"/core/program_state.cpp; do
        [ -f "$state" ] && sources+=("$state")
    done
    for source in "${sources[@]}" "$root/bench/engine_versions.cpp"; do
        "$cxx" "${flags[@]}" "${defines[@]}" -I"$tree" -c "$source" \
            -o "$out/$(basename "$source" .cpp).o" &
    done
    wait
}

compile "$root" today
compile "$work/base" "$base" tovimo_at_"$base"
"$cxx" "$work"/obj-*/*.o -lbenchmark_main -lbenchmark -lpthread -o "$work/engine_versions"

"$work/engine_versions" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true |
    tee "$work/out.txt"

# Medians of wall and processor time; on a shared machine the processor time
# is the steadier of the two.
awk -v base="$base" '
    $1 ~ /_median$/ {
        name = $1; sub(/_median$/, "", name); sub(/.*\//, "", name); wall[name] = $2; cpu[name] = $4
    }
    END {
        if (!("today" in wall) || !(base in wall)) exit 1
        printf "median wall: today %.3f ms, %s %.3f ms, today/%s %.3f\n",
               wall["today"], base, wall[base], base, wall["today"] / wall[base]
        printf "median cpu:  today %.3f ms, %s %.3f ms, today/%s %.3f\n",
               cpu["today"], base, cpu[base], base, cpu["today"] / cpu[base]
    }' "$work/out.txt"
