#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite: once as is, once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Each time, the tests that read, show or record
# numbers (CTest label "numbers") run once more under a German desktop's locale, whose decimal
# point is a comma. Between the two it makes the Debian package from the first build, checks it
# and tries the unpacked program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"

# The number tests again, as on a German desktop: the C library's and Qt's locale both say ",".
german_pass() {
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "de_DE.UTF-8 is not generated: the decimal-comma pass is skipped (see scripts/deps.sh)"
    return 0
  fi
  LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 ctest --test-dir "$1" -L numbers --output-on-failure \
    --parallel 2 --timeout "$2"
}

export QT_QPA_PLATFORM=offscreen

echo "== build"
"$top/scripts/build.sh" "$top/build" -DKR420_BUILD_BENCH=ON
echo "== tests"
ctest --test-dir "$top/build" --output-on-failure --parallel 2 --timeout 600
echo "== number tests under de_DE.UTF-8"
german_pass "$top/build" 600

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
echo "== number tests with sanitizers under de_DE.UTF-8"
german_pass "$top/build-sanitize" 900

echo "== fuzzing the reply parsers for 30 s"
"$top/scripts/fuzz.sh" 30
