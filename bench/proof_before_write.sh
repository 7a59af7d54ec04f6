#!/usr/bin/env bash
# The time the proof before writing adds to a generated request, on one core: coefgen
# as it runs by default (every x up to 24 bits, a sample beyond) and with --prove (every
# x), for a signed x of N bits by a 32-bit K, combinatorial and pipelined.
#
#   bench/proof_before_write.sh BUILD_DIR [K]
#
# Prints the best of RUNS runs (default 3) of each, elapsed seconds under
# `taskset -c 0`. At 16 bits the proof takes next to nothing, so that column is the
# generation's own time. Not a test: nothing here passes or fails on speed.
#
# Measured (RUNS=1, one core of the shared build machine, K = -1234567891; seconds):
#   N   C default   C --prove   R default   R --prove
#   16  0.10        0.08        0.12        0.09
#   20  0.10        0.09        0.13        0.13
#   22  0.14        0.16        0.18        0.17
#   24  0.18        0.20        0.23        0.24
#   25  0.15        0.31        0.14        0.34
#   26  0.13        0.46        0.07        0.33
#   28  0.05        1.14        0.15        1.68
#   32  0.14        18.37       0.18        18.19
# Every x costs about 4 ns a netlist of 800 ... 1500 cells on one core: 2^24 adds about
# a tenth of a second to the generation, 2^25 would add a quarter, so the usual proof
# takes every x up to 24 bits and the sample (some 2^20 x) beyond, which adds hundredths.
set -euo pipefail

build_dir=$(cd "${1:?usage: proof_before_write.sh BUILD_DIR [K]}" && pwd)
coefficient=${2:--1234567891}
runs=${RUNS:-3}
coefgen="$build_dir/coefgen"
[[ -x $coefgen ]] || { echo "no coefgen in $build_dir" >&2; exit 2; }
command -v taskset >/dev/null || { echo "taskset is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/proof-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The best elapsed time over the runs.
best_of() {
    local best="" elapsed
    for ((i = 0; i < runs; i++)); do
        /usr/bin/env time -f "%e" -o timing.txt taskset -c 0 "$@" >/dev/null 2>&1
        elapsed=$(tail -1 timing.txt)
        if [[ -z $best || $(echo "$elapsed $best" | awk '{print ($1 < $2)}') == 1 ]]; then
            best=$elapsed
        fi
    done
    echo "$best"
}

sizes=${SIZES:-16 20 22 24 25 26 28 32}
printf '%-4s%-12s%-12s%-12s%-12s\n' N "C default" "C --prove" "R default" "R --prove"
for size in $sizes; do
    row=$(printf '%-4s' "$size")
    for style in C R; do
        request=("$coefgen" --size "$size" --style "$style" --coefficient "$coefficient"
                 --input S --output bench --quiet)
        row+=$(printf '%-12s%-12s' "$(best_of "${request[@]}")" "$(best_of "${request[@]}" --prove)")
    done
    echo "$row"
done
