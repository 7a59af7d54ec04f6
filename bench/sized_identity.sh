#!/usr/bin/env bash
# Records, or compares against a record, what coefgen writes for a fixed set of sized
# requests (rounded, pipelined to a period, fitted): the netlist files, the report on
# stdout, stderr and the exit status, byte for byte. Run `record DIR` on the code before
# a change and `compare DIR` after it.
#   bench/sized_identity.sh record|compare DIR [COEFGEN]
set -euo pipefail
mode=${1:?record or compare}
dir=${2:?a directory for the record}
coefgen=$(realpath "${3:-build/strict/coefgen}")
jobs=${JOBS:-12}

requests() {
    python3 - <<'PY'
import random
rng = random.Random(20240611)
extremes = [2**31 - 1, -(2**31 - 1), -2**31, 1431655765, -1431655765]
def product_bits(n, k, signed):
    lo, hi = ((-(1 << (n - 1)), (1 << (n - 1)) - 1) if signed else (0, (1 << n) - 1))
    a, b = lo * k, hi * k
    def tc(v):
        return (v.bit_length() if v >= 0 else (-v - 1).bit_length()) + 1
    return max(tc(min(a, b)), tc(max(a, b)))
out = []
for n in range(4, 33):
    ks = [0, 1, -1, 1 << rng.randrange(0, 31), -(1 << rng.randrange(0, 31)),
          rng.randrange(-2**31, 2**31), rng.randrange(-2**31, 2**31), rng.choice(extremes)]
    for k in ks:
        for rounding in ("down", "nearest", "faithful"):
            signed = rng.random() < 0.5
            style = rng.choice("CR")
            top = (n + 31) if k == 0 else product_bits(n, k, signed) - 1
            lsb = rng.choice([0, 1, top // 2, top, rng.randrange(0, top + 1)])
            if rounding == "faithful" and n >= 24 and top > n and rng.random() < 0.5:
                lsb = rng.randrange(n, top + 1)
            args = f"--size {n} --style {style} --coefficient {k} --input {'S' if signed else 'U'}"
            if rng.random() < 0.85:
                args += f" --lsb {lsb} --round {rounding}"
            if style == "R" and rng.random() < 0.15:
                args += f" --period {rng.choice(['5', '6.25', '8', '12'])}"
            if rng.random() < 0.08:
                args += " --fit-coefficient"
            out.append(args)
for args in out:
    print(args)
PY
}

run_one() {  # index, arguments: writes into $dir/$index
    local index=$1 args=$2 target=$3/$1 work
    work=$(mktemp -d)
    mkdir -p "$target"
    # shellcheck disable=SC2086
    (cd "$work" && "$coefgen" $args --output gen -C "$work" >"$target.stdout" \
        2>"$target.stderr"; echo $? >"$target.rc") || true
    cp -r "$work/." "$target/"
    echo "$args" >"$target.args"
    rm -rf "$work"
}
export -f run_one
export coefgen

case $mode in
    record) out=$dir ;;
    compare) out=$(mktemp -d) ;;
    *) echo "record or compare" >&2; exit 2 ;;
esac
mkdir -p "$out"
requests | awk '{print NR "\t" $0}' |
    xargs -r -P "$jobs" -d '\n' -n 1 bash -c 'IFS=$'"'\t'"' read -r i a <<<"$0"; run_one "$i" "$a" "'"$out"'"'
count=$(requests | wc -l)
if [[ $mode == compare ]]; then
    if diff -r "$dir" "$out" >/dev/null; then
        echo "identical: $count requests"
        rm -rf "$out"
    else
        diff -rq "$dir" "$out" | head -20
        echo "DIFFERENT (new outputs in $out)"
        exit 1
    fi
else
    echo "recorded $count requests in $dir"
fi
