#!/usr/bin/env bash
# edncheck on a hostile netlist: N LUT4 (default 1,750,000, about 250 MiB of EDIF) all
# placed in one slice, their inputs on no net, so that every cell breaks rules of its own.
# Prints the file's size, edncheck's seconds and peak resident memory (/usr/bin/time -v)
# and the bytes and lines it printed.
#
#   bench/hostile_netlist.sh BUILD_DIR [N]
#
# Not a test: nothing here passes or fails.
set -euo pipefail

build_dir=$(cd "${1:?usage: hostile_netlist.sh BUILD_DIR [N]}" && pwd)
count=${2:-1750000}
[[ -x $build_dir/edncheck ]] || { echo "no edncheck in $build_dir" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/coefgen-hostile-XXXXXX")
trap 'rm -rf "$work"' EXIT

awk -v n="$count" '
function cell(name, ins, out,   k, text, list) {
    text = "  (cell " name " (cellType GENERIC) (view NETLIST (viewType NETLIST) (interface"
    for (k = 1; k <= split(ins, list, " "); k++) text = text " (port " list[k] " (direction INPUT))"
    return text " (port " out " (direction OUTPUT)))))"
}
BEGIN {
    print "(edif H (external CORVANA"
    print cell("LUT4", "I0 I1 I2 I3", "O"); print cell("GND", "", "G")
    print " )"
    print " (library DESIGNS (cell H (cellType GENERIC) (view NETLIST (viewType NETLIST) (interface"
    print "  (port (array (rename x \"x(7:0)\") 8) (direction INPUT))"
    print "  (port (array (rename y \"y(15:0)\") 16) (direction OUTPUT))"
    print "  ) (contents"
    print "   (instance gnd (viewRef NETLIST (cellRef GND (libraryRef CORVANA))))"
    for (k = 0; k < n; k++) {
        print "   (instance lut" k " (viewRef NETLIST (cellRef LUT4 (libraryRef CORVANA)))"
        print "    (property INIT (string \"AAAA\")) (property PLACE (string \"R1C1.S0\")))"
    }
    printf "   (net g (joined (portRef G (instanceRef gnd))"
    for (b = 0; b < 16; b++) printf " (portRef (member y %d))", b
    print "))"
    print " )))) (design H (cellRef H (libraryRef DESIGNS))))"
}' > "$work/hostile.edn"

/usr/bin/time -v -o "$work/time.txt" "$build_dir/edncheck" "$work/hostile.edn" -q \
    > "$work/out.txt" 2>&1 || true
seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
printf 'LUT4 %s, file %s bytes; edncheck %s (m:ss), peak %s KiB; printed %s bytes in %s lines\n' \
    "$count" "$(stat -c %s "$work/hostile.edn")" "$seconds" "$peak" \
    "$(stat -c %s "$work/out.txt")" "$(wc -l < "$work/out.txt")"
awk '{ sub(/lut[0-9]+/, "lutN"); kinds[$0]++ } END { for (k in kinds) print kinds[k], k }' \
    "$work/out.txt" | sort -rn | head -5
