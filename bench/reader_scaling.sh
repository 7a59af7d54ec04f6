#!/usr/bin/env bash
# How the readers of what a user hands the programs scale: edncheck on synthetic netlists
# of one shape each (many ports, many port references, many declared cells and
# instances, wide unexpected ports, a long LUT chain, a long carry chain, many sum bits
# on one carry, cells at the far corners drawn as a floorplan) and coefgen on a batch of
# distinct names, each at a size and at four times that size.
#
#   bench/reader_scaling.sh BUILD_DIR [SCALE]
#
# SCALE (default 1) multiplies every size; SHAPES="ports far" runs only those shapes. Prints the seconds and peak memory of each run
# and the ratio of the larger to the smaller: about 4 where the time grows with the input,
# about 16 where it grows with its square. Not a test: nothing here passes or fails.
set -euo pipefail

build_dir=$(cd "${1:?usage: reader_scaling.sh BUILD_DIR [SCALE]}" && pwd)
scale=${2:-1}
for program in edncheck coefgen; do
    [[ -x $build_dir/$program ]] || { echo "no $program in $build_dir" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/coefgen-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# netlist SHAPE N: a netlist of that shape with N of its repeated parts, on standard
# output. The design has the ports of an 8-bit multiplier where the shape needs a
# connected netlist.
netlist() {
    awk -v shape="$1" -v n="$2" '
    function pin(p, i) { return "(portRef " p " (instanceRef " i "))" }
    function cell(name, ins, out,   k, text) {
        text = "  (cell " name " (cellType GENERIC) (view NETLIST (viewType NETLIST) (interface"
        for (k = 1; k <= split(ins, list, " "); k++) text = text " (port " list[k] " (direction INPUT))"
        return text " (port " out " (direction OUTPUT)))))"
    }
    function instance(name, kind, props) {
        print "   (instance " name " (viewRef NETLIST (cellRef " kind " (libraryRef CORVANA))) " props ")"
    }
    function place(text) { return "(property PLACE (string \"" text "\"))" }
    BEGIN {
        print "(edif T (external CORVANA"
        print cell("LUT4", "I0 I1 I2 I3", "O"); print cell("CARRY_MUX", "S DI CI", "O")
        print cell("CARRY_XOR", "LI CI", "O"); print cell("DFF", "D C", "Q")
        print cell("GND", "", "G"); print cell("VCC", "", "P")
        if (shape == "cells") for (k = 0; k < n; k++) print "  (cell C" k ")"
        print " )"
        print " (library DESIGNS (cell T (cellType GENERIC) (view NETLIST (viewType NETLIST) (interface"
        print "  (port (array (rename x \"x(7:0)\") 8) (direction INPUT))"
        print "  (port (array (rename y \"y(15:0)\") 16) (direction OUTPUT))"
        if (shape == "ports" || shape == "portrefs") for (k = 0; k < n; k++) print "  (port p" k " (direction INPUT))"
        if (shape == "wideports") for (k = 0; k < n; k++) print "  (port (array w" k " 4096) (direction INPUT))"
        print "  ) (contents"
        instance("gnd", "GND", "")
        # The pins on GND, kept one an entry (a string grown pin by pin would cost the square).
        grounds = 0; ground[++grounds] = pin("G", "gnd")
        first = "(portRef (member x 7))"; last = ""
        if (shape == "portrefs") for (k = 0; k < n; k++) print "   (net r" k " (joined (portRef p" n - 1 ")))"
        if (shape == "cells") for (k = 0; k < n; k++) instance("i" k, "LUT4", "")
        if (shape == "lutchain" || shape == "far") {
            previous = first
            for (k = 0; k < n; k++) {
                at = shape == "far" ? (k % 2 ? "R9999C9999.S0" : "R1C1.S0") \
                                    : "R" (int(k / 2) % 9000 + 1) "C" (int(k / 18000) + 1) ".S" (k % 2)
                instance("l" k, "LUT4", "(property INIT (string \"AAAA\")) " place(at))
                print "   (net a" k " (joined " previous " " pin("I0", "l" k) "))"
                ground[++grounds] = pin("I1", "l" k) " " pin("I2", "l" k) " " pin("I3", "l" k)
                previous = pin("O", "l" k)
            }
            last = previous
        }
        if (shape == "muxchain") {
            previous = ""
            for (k = 0; k < n; k++) {
                instance("m" k, "CARRY_MUX", place("R" (9999 - int(k / 2)) "C1.S1"))
                ground[++grounds] = pin("S", "m" k) " " pin("DI", "m" k)
                if (k == 0) ground[++grounds] = pin("CI", "m0")
                else print "   (net c" k " (joined " previous " " pin("CI", "m" k) "))"
                previous = pin("O", "m" k)
            }
            last = previous
        }
        if (shape == "sums") {
            for (k = 0; k < n; k++) {
                at = "R" (k % 9000 + 1) "C" (int(k / 9000) + 1)
                instance("m" k, "CARRY_MUX", place(at ".S0")); instance("s" k, "CARRY_XOR", place(at ".S1"))
                ground[++grounds] = pin("S", "m" k) " " pin("DI", "m" k) " " pin("CI", "m" k)
                ground[++grounds] = pin("LI", "s" k) " " pin("CI", "s" k)
            }
            last = pin("O", "s0")
        }
        # Without cells of its own y takes GND, and x drives nothing.
        from = 1
        if (last == "") {
            print "   (net xin (joined " first "))"
            last = ground[from++]
        }
        for (b = 0; b < 16; b++) last = last " (portRef (member y " b "))"
        print "   (net out (joined " last "))"
        if (from <= grounds) {
            print "   (net g (joined"
            for (k = from; k <= grounds; k++) print "    " ground[k]
            print "   ))"
        }
        print " )))) (design T (cellRef T (libraryRef DESIGNS))))"
    }'
}

# batch N: N orders of distinct designs.
batch() {
    awk -v n="$1" 'BEGIN { for (k = 0; k < n; k++) printf "q%x 8 c 1 s\n", k; print "end" }'
}

# measure LABEL COMMAND...: "seconds peak-KiB" of one run.
measure() {
    /usr/bin/time -q -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    cat "$work/time.txt"
}

printf '%-10s %10s %10s %8s %10s %10s %8s %8s %6s\n' shape parts bytes s KiB 'bytes x4' s KiB ratio
for row in ports:20000 portrefs:10000 cells:10000 wideports:500 lutchain:5000 \
           muxchain:10000 sums:5000 far:500 batch:16000; do
    shape=${row%%:*}
    [[ -z ${SHAPES:-} || " $SHAPES " == *" $shape "* ]] || continue
    small=$(( ${row#*:} * scale ))
    line="$shape $small"
    times=()
    for parts in $small $(( 4 * small )); do
        if [[ $shape == batch ]]; then
            batch "$parts" > input.txt
            result=$(measure "$build_dir/coefgen" --batch input.txt -q)
        else
            netlist "$shape" "$parts" > input.txt
            extra=()
            [[ $shape == far ]] && extra=(--floorplan "$work/plan.svg")
            result=$(measure "$build_dir/edncheck" input.txt -q "${extra[@]}")
        fi
        line="$line $(stat -c %s input.txt) $result"
        times+=("${result%% *}")
    done
    ratio=$(awk -v a="${times[0]}" -v b="${times[1]}" \
        'BEGIN { if (a > 0) printf "%.1f", b / a; else printf "-" }')
    # shellcheck disable=SC2086 # the line's fields, one word each
    printf '%-10s %10s %10s %8s %10s %10s %8s %8s %6s\n' $line "$ratio"
done
