#!/usr/bin/env bash
# LUT4 of a multiplier sized to its coefficient (--fit-coefficient) against the
# K-independent netlist of the same request and against what yosys synthesises of
# y = x * K for a fabric of 4-input LUTs with carry chains (synth_ice40, SB_LUT4 counted).
#
#   bench/fit_coefficient.sh BUILD_DIR
#
# For each request of the table below it runs coefgen from BUILD_DIR twice in a temporary
# folder (with and without --fit-coefficient, style C), counts the LUT4 instances of both
# netlists, gives yosys the same product with y exactly as wide as the sized netlist's y
# (and, as a second figure, as wide as the K-independent netlist's: 2N bits where K fits
# in N), and prints one line each. Without yosys on the
# PATH its columns read "-". Not a test: nothing here passes or fails.
set -euo pipefail

build_dir=$(cd "${1:?usage: fit_coefficient.sh BUILD_DIR}" && pwd)
program="$build_dir/coefgen"
[[ -x $program ]] || { echo "no coefgen in $build_dir" >&2; exit 2; }
have_yosys=$(command -v yosys >/dev/null && echo yes || echo no)

work=$(mktemp -d "${TMPDIR:-/tmp}/coefgen-fit-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# N K input: the constants that need fewest, sparse and dense ones, the extremes of a
# 32-bit word, at the seven's sizes and others.
requests=(
    "16 0 S" "16 1 S" "16 -1 S" "16 4096 S" "16 3 S" "16 3 U" "16 -77 S" "16 12345 S"
    "16 100 S" "16 1000 S" "16 21845 S" "16 65535 S" "16 -12345 U"
    "8 3 S" "8 -77 S" "8 1000 S" "8 12345 S" "8 1431655765 S"
    "12 5 U" "12 -1365 S" "20 -77 S" "20 12345 U" "20 699051 S"
    "10 1000 S" "13 -77 U" "24 12345 S" "24 -1234567 S"
    "32 3 S" "32 -77 S" "32 12345 S" "32 1000000 S" "32 -2147483648 S" "32 2147483647 U"
    "32 1431655765 S" "32 -1234567891 S"
)

# The width of y in a netlist: its port y(W-1:0).
y_width() {
    local top
    top=$(grep -o 'rename y "y([0-9]*' "$1" | grep -o '[0-9]*$')
    echo $((top + 1))
}

luts_of() {
    grep -c "cellRef LUT4 (libraryRef CORVANA)" "$1" || true
}

# yosys's SB_LUT4 for y = x * K, y of $4 bits.
yosys_luts() {
    local bits=$1 k=$2 input=$3 width=$4 x literal
    if [[ $input == S ]]; then
        x="input signed [$((bits - 1)):0] x"
        literal="x"
    else
        x="input [$((bits - 1)):0] x"
        literal="\$signed({1'b0, x})"
    fi
    local magnitude=${k#-} sign=${k%%[0-9]*}
    printf 'module m(%s, output signed [%d:0] y);\n  assign y = %s * %s64'"'"'sd%s;\nendmodule\n' \
        "$x" $((width - 1)) "$literal" "$sign" "$magnitude" > m.v
    yosys -q -p "read_verilog m.v; synth_ice40 -top m; tee -q -o stat.txt stat" >/dev/null
    awk '/SB_LUT4/ { n = $2 } END { print n + 0 }' stat.txt
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print (a == 0 ? "1.00" : "-"); else printf "%.2f", a / b }'
}

echo "coefgen --fit-coefficient against the K-independent netlist and yosys synth_ice40"
[[ $have_yosys == yes ]] && echo "$(yosys -V)"
printf '%-4s %-12s %-2s %4s %6s %7s %7s %10s %9s %9s\n' \
    N K in y sized indep yosys yosys-wide sized/ind sized/yos
for request in "${requests[@]}"; do
    read -r bits k input <<< "$request"
    common=(--size "$bits" --style C --coefficient "$k" --input "$input")
    "$program" -q "${common[@]}" --output sized --fit-coefficient
    "$program" -q "${common[@]}" --output indep
    sized=$(luts_of SIZED.EDN)
    indep=$(luts_of INDEP.EDN)
    width=$(y_width SIZED.EDN)
    indep_width=$(y_width INDEP.EDN)
    if [[ $have_yosys == yes ]]; then
        yosys=$(yosys_luts "$bits" "$k" "$input" "$width")
        yosys_indep=$(yosys_luts "$bits" "$k" "$input" "$indep_width")
        versus=$(ratio "$sized" "$yosys")
    else
        yosys=- yosys_indep=- versus=-
    fi
    printf '%-4s %-12s %-2s %4s %6s %7s %7s %10s %9s %9s\n' "$bits" "$k" "$input" "$width" \
        "$sized" "$indep" "$yosys" "$yosys_indep" "$(ratio "$sized" "$indep")" "$versus"
done
