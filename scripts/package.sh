#!/usr/bin/env bash
# Builds the Debian package of KR420 View into dist/ (dist/kr420-view_<version>_<arch>.deb)
# from the build in the given folder (default build/), which is set up and built first when it
# is not there yet. Install the package with:  sudo apt install ./dist/kr420-view_*.deb
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$top/build"}

"$top/scripts/deps.sh"
if grep -qs '^KR420_\(SANITIZE\|FUZZ\):BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "$dir is a sanitizer or fuzzer build; package a plain build instead." >&2
  exit 1
fi
if [ -f "$dir/CPackConfig.cmake" ]; then
  cmake --build "$dir" --parallel "$(nproc)"
else
  "$top/scripts/build.sh" "$dir"
fi

# CPack's working files stay in the build; dist/ holds only the package.
rm -rf "$dir/package"
if ! cpack --config "$dir/CPackConfig.cmake" -B "$dir/package" >"$dir/package.log" 2>&1; then
  cat "$dir/package.log" >&2
  exit 1
fi
mkdir -p "$top/dist"
rm -f "$top/dist"/kr420-view_*.deb
mv "$dir"/package/kr420-view_*.deb "$top/dist/"
deb=$(cd "$top" && ls dist/kr420-view_*.deb)
echo "Built $deb; install it with:  sudo apt install ./$deb"
