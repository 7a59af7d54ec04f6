#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and
# runs each for a while on a copy of its seed corpus; the committed corpus is never
# written to. Fails on any crash, sanitizer report or broken property, and keeps the
# failing inputs in <build>/fuzz-findings/.
#
#   tools/fuzz-run.sh [--seconds N] [--build-dir DIR] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
build=build/fuzz
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

# The fuzz preset, in another folder when asked.
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target coefgen_fuzzers -j"$(nproc)" >/dev/null

# The limits of each target's inputs: the longest input (bytes), the memory (MB) and the
# time of one input (s) beyond which libFuzzer reports it. Every reader is to take time
# and memory in proportion to its input, so a slow or swollen input is a finding.
limits() {
  case "$1" in
    fuzz_edif_netlist)
      echo "-max_len=131072 -rss_limit_mb=2048 -timeout=5 -dict=tests/fuzz/fuzz_edif_netlist.dict" ;;
    fuzz_batch_file) echo "-max_len=65536 -rss_limit_mb=1024 -timeout=2" ;;
    fuzz_command_line) echo "-max_len=4096 -rss_limit_mb=1024 -timeout=2" ;;
    *) echo "-timeout=10" ;;
  esac
}

# The template target writes a file for every input: a memory file system if there is one.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
  cp -r "tests/fuzz/corpus/$target" "$work/$target"
  log="$work/$target.log"
  # shellcheck disable=SC2046 # the limits are separate words
  if TMPDIR="$work" "$build/$target" -max_total_time="$seconds" $(limits "$target") -print_final_stats=1 \
       -artifact_prefix="$work/$target-" "$work/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in $seconds s, no failure"
  else
    echo "$target: FAILED"
    grep -E 'PROPERTY FAILED|input:|ERROR:|SUMMARY:' "$log" | head -20 || tail -40 "$log"
    mkdir -p "$build/fuzz-findings"
    cp "$work/$target-"* "$build/fuzz-findings/" 2>/dev/null || true
    status=1
  fi
done
exit $status
