#!/usr/bin/env bash
# Times coefgen on a few wide requests sized to their constant with rounding, the ones
# whose every cut, layout and digit is weighed: wall and user seconds each.
#   bench/faithful_rounding.sh [COEFGEN]
set -euo pipefail
coefgen=$(realpath "${1:-build/strict/coefgen}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r args; do
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e s wall  %U s user  $args" "$coefgen" $args --output g -C "$work" \
        >/dev/null
done <<'REQUESTS'
--size 32 --style C --coefficient 2147483647 --input U --lsb 55 --round faithful
--size 32 --style R --coefficient -1431655765 --input S --lsb 40 --round faithful
--size 30 --style C --coefficient -2147483648 --input S --lsb 50 --round faithful
--size 32 --style C --coefficient 1431655765 --input U --lsb 33 --round nearest
REQUESTS
