#!/usr/bin/env bash
# Does the install list name every Debian package a finished build really used?
#   scripts/deps-audit.sh BUILD_DIR [PACKAGE...]
# Without packages it audits the list of scripts/deps.sh --print. Exit 0: every package is
# covered; 1: names each one missing, with a file of it the build used; 2: wrong use.
#
# A machine that has been worked on holds packages a fresh one lacks, so a build can pass here
# and fail on a new machine. The build's own records say what it read: the CMake files of its
# configure step (build.ninja's inputs), every system header it compiled against (Ninja's
# dependency log) and the shared libraries its programs load (ldd). dpkg names the package of
# each file; a package counts as covered when the list names it or something the list names
# depends on it (Depends and Pre-Depends, recursively, as installed here), or when every Debian
# system has it (essential or required) or the compiler's own build-essential brings it.
# Programs the tests start at run time (xvfb-run, soffice, pdftotext) leave no trace in a build:
# the install list names them by hand.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,5s/^# \{0,1\}//p' "$0"
}
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  usage
  exit 0
fi
if [ $# -lt 1 ]; then
  usage >&2
  exit 2
fi
build=$1
shift
if [ ! -f "$build/build.ninja" ]; then
  echo "deps-audit: $build holds no build.ninja (configure and build with -G Ninja first)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  declared=("$@")
else
  # A list that cannot be had is wrong use, not a build that lacks everything.
  if ! list=$("$top/scripts/deps.sh" --print) || [ -z "$list" ]; then
    echo "deps-audit: scripts/deps.sh --print gave no install list" >&2
    exit 2
  fi
  mapfile -t declared <<<"$list"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What Ninja recorded. A build directory Ninja cannot read is wrong use: without this check the
# script would stop here with 1, the code that means "packages are missing".
if ! ninja -C "$build" -t query build.ninja >"$work/query" 2>"$work/ninja-errors" ||
  ! ninja -C "$build" -t deps >"$work/deps" 2>>"$work/ninja-errors"; then
  echo "deps-audit: Ninja cannot tell what $build read:" >&2
  cat "$work/ninja-errors" >&2
  exit 2
fi

# The files the build read, each once. Only system files can belong to a package.
{
  sed -n 's/^ *| \(\/.*\)$/\1/p' "$work/query"
  sed -n 's/^    \(\/.*\)$/\1/p' "$work/deps"
  find "$build" -type f -perm -u+x -print0 |
    while IFS= read -r -d '' file; do
      # Only programs and libraries: scripts and CMake's helper files also carry the x bit.
      if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        # A static program loads no library, and ldd says so with a failure.
        { ldd "$file" 2>/dev/null || true; } | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p'
      fi
    done
} | { grep -E '^/(usr|lib)' || true; } | sort -u >"$work/used"

# A file reached through a link (/lib for /usr/lib, libfoo.so.6 for libfoo.so.6.4.2) is known to
# dpkg under the name the package installed, so both names are asked.
while IFS= read -r path; do
  printf '%s\n' "$path"
  realpath -e "$path" 2>/dev/null || true
done <"$work/used" | sort -u >"$work/paths"

# package<TAB>one file of it; dpkg -S fails for files no package owns (the build's own) and says
# nothing of them on stdout, which is what is wanted here.
xargs -r -d '\n' -n 200 dpkg -S <"$work/paths" 2>/dev/null |
  grep -v '^diversion' |
  awk -F': ' '{ n = split($1, pkgs, ", "); for (i = 1; i <= n; i++) { sub(/:.*/, "", pkgs[i]); print pkgs[i] "\t" $2 } }' |
  sort -t "$(printf '\t')" -k1,1 -u >"$work/owners" || true

# The packages the list brings in, with everything each depends on as installed here.
closure() {
  [ $# -gt 0 ] || return 0
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "$@" 2>/dev/null |
    sed -e 's/^ *//' -e 's/^|\{0,1\}\(Pre\)\{0,1\}Depends: //' -e 's/[<>]//g' -e 's/:.*//' |
    grep -v '^ *$' || true
}
mapfile -t everywhere < <(dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
  awk '$2 == "yes" || $3 == "required" { print $1 }')
{
  closure "${declared[@]}"
  closure "${everywhere[@]}"
  echo build-essential
} | sort -u >"$work/allowed"

used_count=$(cut -f1 "$work/owners" | sort -u | wc -l)
awk -F'\t' 'NR == FNR { allowed[$1] = 1; next } !($1 in allowed)' \
  "$work/allowed" "$work/owners" >"$work/missing"

if [ ! -s "$work/missing" ]; then
  echo "deps-audit: the ${#declared[@]} listed packages cover all $used_count packages this build used"
  exit 0
fi
echo "deps-audit: this build used files of packages that the install list does not bring in;"
echo "a fresh machine lacks them. Add each to the install list (or a package that depends on it):"
awk -F'\t' '{ printf "  %-32s e.g. %s\n", $1, $2 }' "$work/missing"
exit 1
