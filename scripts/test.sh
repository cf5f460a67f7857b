#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite: once as is, once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Between the two it makes the Debian package
# from the first build, checks it and tries the unpacked program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"

export QT_QPA_PLATFORM=offscreen

echo "== build"
"$top/scripts/build.sh" "$top/build" -DKR420_BUILD_BENCH=ON
echo "== tests"
ctest --test-dir "$top/build" --output-on-failure --parallel 2 --timeout 600

echo "== Debian package, from the same build"
"$top/scripts/package.sh" "$top/build"
echo "== package check and try-out"
"$top/scripts/check-package.sh"

echo "== build with sanitizers"
"$top/scripts/build.sh" "$top/build-sanitize" -DKR420_SANITIZE=ON -DKR420_BUILD_BENCH=OFF
echo "== tests with sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$top/build-sanitize" --output-on-failure --parallel 2 --timeout 900

echo "== fuzzing the reply parsers for 30 s"
"$top/scripts/fuzz.sh" 30
