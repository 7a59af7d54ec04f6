#!/usr/bin/env bash
# Throughput and peak memory of a complete generation on a large synthetic template.
#
#   bench/generation.sh BUILD_DIR [SIZE_MB]
#
# Makes a template of at least SIZE_MB megabytes (default 200) of EDIF-like lines, with
# init placeholders and the template name, in a temporary folder; runs coefgen from
# BUILD_DIR with piped answers in that folder; copies the same file with cat; prints the
# figures (best of RUNS runs, default 3). Not a test: nothing here passes or fails on speed.
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:?usage: generation.sh BUILD_DIR [SIZE_MB]}" && pwd)
size_mb=${2:-200}
program="$build_dir/coefgen"
[[ -x $program ]] || { echo "no coefgen in $build_dir" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/coefgen-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# One block of about 1 MB: cells of an 8-bit multiplier, every look-up table with its
# placeholder, the design named by the template name.
awk 'BEGIN {
    print "(edif KCM8C"
    print "  (library DESIGN (edifLevel 0) (technology (numberDefinition))"
    print "    (cell KCM8C (cellType GENERIC) (view NETLIST (viewType NETLIST)"
    print "      (contents"
    for (i = 0; i < 4200; i++) {
        table = 1 + i % 2; bit = i % 24
        printf "        (instance LUT_%d (viewRef NETLIST (cellRef LUT4 (libraryRef CORVANA)))\n", i
        printf "          (property INIT (string \"%02d%02d\"))\n", table, bit
        printf "          (property PLACE (string \"R%dC%d.S%d\")))\n", 1 + i % 12, 1 + i % 3, i % 2
        printf "        (net N_%d (joined (portRef O (instanceRef LUT_%d)) (portRef I0 (instanceRef ADD_%d))))\n", i, i, i
    }
    print "      )))"
    print "  (design KCM8C (cellRef KCM8C (libraryRef DESIGN))))"
}' > block.txt
block_bytes=$(stat -c %s block.txt)
copies=$(( (size_mb * 1000000 + block_bytes - 1) / block_bytes ))
: > KCM8C.KCM
for ((i = 0; i < copies; i++)); do cat block.txt; done >> KCM8C.KCM
rm block.txt
bytes=$(stat -c %s KCM8C.KCM)
lines=$(wc -l < KCM8C.KCM)

# Peak memory: /usr/bin/time -v where there is one, else a small getrusage wrapper.
if [[ -x /usr/bin/time && -z ${NO_TIME:-} ]]; then
    measure=(/usr/bin/time -v -o)
else
    c++ -O2 -o peak_rss "$bench_dir/peak_rss.cpp"
    measure=("$work/peak_rss")
fi

now() { date +%s.%N; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / 1e6 / s }'; }

cat KCM8C.KCM > /dev/null  # both start with the template in the page cache

# Best of three runs each, every run writing a new file, so that other load on the
# machine counts as little as possible.
runs=${RUNS:-3}
best() { sort -g | head -1; }
cat_seconds=$(for ((r = 0; r < runs; r++)); do
    rm -f CAT.OUT; sync
    start=$(now); cat KCM8C.KCM > CAT.OUT; end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
done | best)
rm -f CAT.OUT
coefgen_seconds=$(for ((r = 0; r < runs; r++)); do
    rm -f TEST.EDN; sync
    start=$(now)
    printf '8\nc\n100\ns\ntest\n' | "${measure[@]}" "time$r.txt" "$program" > console.txt
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
done | best)
peak_kb=$(cat time*.txt | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' \
    | sort -n | tail -1)

grep -q "File complete" console.txt || { echo "generation failed:" >&2; cat console.txt >&2; exit 1; }
out_lines=$(wc -l < TEST.EDN)
[[ $out_lines == "$lines" ]] || { echo "TEST.EDN has $out_lines lines, not $lines" >&2; exit 1; }
[[ $(head -c 11 TEST.EDN) == "(edif TEST"$'\r' ]] || { echo "TEST.EDN not renamed" >&2; exit 1; }

echo "date:          $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "cores:         $(nproc)"
echo "template:      $bytes bytes, $lines lines"
echo "cat:           $(rate "$bytes" "$cat_seconds") MB/s ($cat_seconds s)"
echo "coefgen:       $(rate "$bytes" "$coefgen_seconds") MB/s ($coefgen_seconds s)"
echo "peak resident: $peak_kb KiB"
