#!/usr/bin/env bash
# Sets everything up and starts KR420 View. Without arguments it runs on the built-in
# software meter (--demo); any arguments are passed to the program instead (--port /dev/ttyUSB0).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$top/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
  echo "Run it from a desktop session, or on a virtual display:" >&2
  echo "  xvfb-run -a $0 $*" >&2
  exit 1
fi

if [ $# -eq 0 ]; then
  set -- --demo
fi
exec "$top/build/src/kr420-view" "$@"
