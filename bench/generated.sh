#!/usr/bin/env bash
# The time a designer waits for a generated multiplier: a 32 x 32-bit one generated,
# placed, timed and written, beside a standard request (a shipped template filled), and
# the time edncheck takes to prove it for all 2^32 inputs.
#
#   bench/generated.sh BUILD_DIR
#
# Runs coefgen from BUILD_DIR in a temporary folder on one core (taskset where there is
# one), each request RUNS times (default 3), and prints the best wall-clock time and the
# peak resident memory of each, as /usr/bin/time gives them; then edncheck's proof of the
# pipelined 32 x 32-bit netlist on every core, PROOF_RUNS times (default 1). Not a test:
# nothing here passes or fails on speed. The goals: the 32 x 32-bit multiplier in under
# 2 s, its proof in under 60 s.
set -euo pipefail

build_dir=$(cd "${1:?usage: generated.sh BUILD_DIR}" && pwd)
program="$build_dir/coefgen"
[[ -x $program ]] || { echo "no coefgen in $build_dir" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "this benchmark needs /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/coefgen-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The standard request reads its template beside the program.
one_core=()
if command -v taskset > /dev/null; then
    one_core=(taskset -c 0)
fi
runs=${RUNS:-3}
proof_runs=${PROOF_RUNS:-1}

# "seconds kilobytes" of the best of `runs` runs of coefgen with the arguments.
measure() {
    for ((r = 0; r < runs; r++)); do
        "${one_core[@]}" /usr/bin/time -f '%e %M' -o time.txt "$program" "$@" --quiet
        cat time.txt
    done | sort -g | head -1
}

read -r standard_s standard_kb < <(measure --size 16 --style r --coefficient -77 --input s \
    --output std)
read -r wide_c_s wide_c_kb < <(measure --size 32 --style c --coefficient -2147483648 \
    --input s --output widec)
read -r wide_r_s wide_r_kb < <(measure --size 32 --style r --coefficient 1234567891 \
    --input u --output wider)
for file in WIDEC.EDN WIDER.EDN; do
    [[ -s $file ]] || { echo "$file was not written" >&2; exit 1; }
done
read -r proof_s proof_kb < <(for ((r = 0; r < proof_runs; r++)); do
    /usr/bin/time -f '%e %M' -o time.txt "$build_dir/edncheck" WIDER.EDN \
        --coefficient 1234567891 --input U -q || { echo "the proof failed" >&2; exit 1; }
    cat time.txt
done | sort -g | head -1)

echo "date:                   $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "cores:                  $(nproc) (the runs on ${one_core[*]:-any core})"
echo "standard 16R (KCM16R):  $standard_s s, $standard_kb KiB"
echo "generated 32 x 32 C:    $wide_c_s s, $wide_c_kb KiB, $(stat -c %s WIDEC.EDN) bytes"
echo "generated 32 x 32 R:    $wide_r_s s, $wide_r_kb KiB, $(stat -c %s WIDER.EDN) bytes"
echo "proof of 32 x 32 R:     $proof_s s, $proof_kb KiB (edncheck, $(nproc) cores)"
