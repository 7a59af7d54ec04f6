#!/usr/bin/env bash
# The time edncheck takes to prove a 32 x 32-bit multiplier for all 2^32 inputs.
#
#   bench/wide_proof.sh BUILD_DIR [K]
#
# The netlist is the one coefgen writes for --size 32 --coefficient K where it makes
# one, else the test fixture of the same shape (LUT4 digit tables and carry-chain
# adders, y of 64 bits) that BUILD_DIR/edncheck_fixture_writer writes. Runs
# `edncheck --coefficient K --input S -q` on every core, then on two (taskset), and
# prints the best of RUNS runs (default 3) of each with the user time, beside the whole
# check of a standard request (KCM20R by -299593, all 2^20 inputs). Not a test: nothing
# here passes or fails on speed.
set -euo pipefail

build_dir=$(cd "${1:?usage: wide_proof.sh BUILD_DIR [K]}" && pwd)
coefficient=${2:--1234567891}
runs=${RUNS:-3}
edncheck="$build_dir/edncheck"
[[ -x $edncheck ]] || { echo "no edncheck in $build_dir" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/edncheck-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

source="fixture (edncheck_fixture_writer)"
if "$build_dir/coefgen" --size 32 --style C --coefficient "$coefficient" --input S \
        --output wide --quiet >/dev/null 2>&1 && [[ -f WIDE.EDN ]]; then
    source="coefgen --size 32"
else
    writer="$build_dir/edncheck_fixture_writer"
    [[ -x $writer ]] || { echo "no edncheck_fixture_writer in $build_dir" >&2; exit 2; }
    "$writer" 32 "$coefficient" S C > WIDE.EDN
fi
cells=$(grep -c '(instance ' WIDE.EDN)

# Best elapsed and its user time over the runs, as "elapsed user".
best_of() {
    local best="" line
    for ((i = 0; i < runs; i++)); do
        /usr/bin/env time -f "%e %U" -o timing.txt "$@" >/dev/null 2>&1
        line=$(tail -1 timing.txt)
        if [[ -z $best || $(echo "$line $best" | awk '{print ($1 < $3)}') == 1 ]]; then
            best=$line
        fi
    done
    echo "$best"
}

prove=("$edncheck" WIDE.EDN --coefficient "$coefficient" --input S -q)
"${prove[@]}" || { echo "the proof failed" >&2; exit 1; }
all=$(best_of "${prove[@]}")
two="-"
if command -v taskset >/dev/null; then
    two=$(best_of taskset -c 0,1 "${prove[@]}")
fi

cp "$build_dir/KCM20R.KCM" .
"$build_dir/coefgen" --size 20 --coefficient -299593 --input S --output std --quiet
standard=$(best_of "$edncheck" STD.EDN --coefficient -299593 --input S -q)

echo "netlist: $source, $cells instances, K = $coefficient, input S"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "every core: ${all% *} s elapsed, ${all#* } s user (best of $runs)"
echo "two cores:  ${two% *} s elapsed, ${two#* } s user (best of $runs)"
echo "KCM20R by -299593, every core: ${standard% *} s elapsed, ${standard#* } s user"
