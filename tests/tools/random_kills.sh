#!/bin/bash
# Generations of one name with its key and PDFs, each ended by TERM, HUP, INT
# or KILL at a random moment; after each, what a start does (settle), then the
# folder is checked: the earlier four files or four new ones stand, visible and
# whole, and nothing hidden or temporary is left anywhere; a set replaced is
# kept whole under 以前, at most 30 of them.
#
#   random_kills.sh TOVIMO_GENERATE SETTLE KILLS
#
# KILLS counts the signals that reached a running generation; runs that ended
# before their signal are counted apart.
set -u
generate="$1"
settle="$2"
kills="${3:-500}"

home="$(mktemp -d "${TMPDIR:-/tmp}/tovimo-kills-XXXXXX")"
trap 'rm -rf "$home"' EXIT
export HOME="$home" TMPDIR="$home/tmp" XDG_STATE_HOME=
mkdir -p "$TMPDIR"
folder="$home/数学题"
set_of() { (cd "${1:-$folder}" && sha1sum 10以内加法100题.xlsx 10以内加法100题答案.xlsx \
    10以内加法100题.pdf 10以内加法100题答案.pdf 2>/dev/null | cut -c1-40); }
# Whether a folder of earlier generations holds the set $1 whole.
kept_whole() {
    local d
    for d in "$folder"/以前/*/; do [ "$(set_of "$d")" = "$1" ] && return 0; done
    return 1
}

"$generate" in10_jia --answers --pdf > /dev/null || { echo "first generation failed"; exit 1; }
before="$(set_of)"
# How long one generation takes, so the kills fall all over it.
start=$(date +%s%N)
"$generate" in10_jia --answers --pdf > /dev/null
span=$(( ( $(date +%s%N) - start ) / 1000 ))  # microseconds
before="$(set_of)"

signals=(TERM HUP INT KILL)
declare -A ended=([TERM]=0 [HUP]=0 [INT]=0 [KILL]=0)
old=0 new=0 bad=0 finished=0
delivered=0
for ((i = 0; delivered < kills; i++)); do
    signal=${signals[RANDOM % 4]}
    delay=$(( (RANDOM * 32768 + RANDOM) % (span * 6 / 5 + 1) ))
    "$generate" in10_jia --answers --pdf > /dev/null 2>&1 &
    pid=$!
    sleep "$(printf '0.%06d' "$delay")"
    if kill -s "$signal" "$pid" 2>/dev/null; then
        ended[$signal]=$((ended[$signal] + 1))
        delivered=$((delivered + 1))
    else
        finished=$((finished + 1))
    fi
    wait "$pid" 2> /dev/null
    "$settle" > /dev/null

    visible="$(cd "$folder" && ls -A | grep -vx 以前)"
    expected=$'10以内加法100题.pdf\n10以内加法100题.xlsx\n10以内加法100题答案.pdf\n10以内加法100题答案.xlsx'
    after="$(set_of)"
    if [ "$visible" != "$expected" ] || [ -n "$(ls -A "$TMPDIR")" ]; then
        echo "kill $i ($signal after ${delay}us): left $(ls -A "$folder" "$TMPDIR" | tr '\n' ' ')"
        bad=$((bad + 1))
    elif [ "$after" = "$before" ]; then
        old=$((old + 1))
    elif [ "$(ls "$folder/以前" | wc -l)" -gt 30 ]; then
        echo "kill $i ($signal after ${delay}us): more than 30 earlier generations kept"
        bad=$((bad + 1))
    elif [ "$(comm -12 <(echo "$after" | sort) <(echo "$before" | sort) | wc -l)" -eq 0 ]; then
        new=$((new + 1))
        # The set it replaced is kept whole under 以前.
        if ! kept_whole "$before"; then
            echo "kill $i ($signal after ${delay}us): the earlier set is not kept whole"
            bad=$((bad + 1))
        fi
    else
        echo "kill $i ($signal after ${delay}us): a mixed set"
        bad=$((bad + 1))
    fi
    before="$after"
done
echo "kills: $kills (TERM ${ended[TERM]}, HUP ${ended[HUP]}, INT ${ended[INT]}, KILL ${ended[KILL]}; finished before the signal $finished)"
echo "earlier set whole: $old; new set whole: $new; wrong: $bad"
[ "$bad" -eq 0 ]
