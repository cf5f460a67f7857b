#!/usr/bin/env bash
# Builds the reply fuzzer with clang 15 (libFuzzer, AddressSanitizer, UBSan) and runs it.
#   scripts/fuzz.sh [SECONDS]        run for that long (default 30)
#   scripts/fuzz.sh --runs N         run N inputs
# Prints executions per second and the findings; exits non-zero when there is one. A finding
# is saved as build-fuzz/findings/crash-*; turn it into a plain regression test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-fuzz"

limit=(-max_total_time="${1:-30}")
if [ "${1:-}" = "--runs" ]; then
  limit=(-runs="$2")
fi

CC=clang-15 CXX=clang++-15 cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKR420_FUZZ=ON -DKR420_BUILD_TESTS=OFF -DKR420_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_replies --parallel "$(nproc)"

# The seed corpus stays as checked in; what the fuzzer learns goes to a working copy.
mkdir -p "$dir/corpus" "$dir/findings"
cp -n "$top/fuzz/corpus/"* "$dir/corpus/" 2>/dev/null || true
log="$dir/fuzz.log"
set +e
"$dir/fuzz/fuzz_replies" "${limit[@]}" -max_len=256 -print_final_stats=1 \
  -artifact_prefix="$dir/findings/" "$dir/corpus" >"$log" 2>&1
rc=$?
set -e
runs=$(grep -E "^stat::number_of_executed_units" "$log" | awk '{print $2}' || true)
rate=$(grep -E "^stat::average_exec_per_sec" "$log" | awk '{print $2}' || true)
findings=$(find "$dir/findings" -type f | wc -l)
echo "fuzz_replies: ${runs:-?} inputs, ${rate:-?} exec/s, findings: $findings"
if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -40 "$log"
  exit 1
fi
