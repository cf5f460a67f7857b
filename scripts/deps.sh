#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if any are missing.
#   scripts/deps.sh           install what is missing (as root)
#   scripts/deps.sh --print   print the list, one package a line, and install nothing
set -euo pipefail

packages=(
  # build tools
  cmake ninja-build g++ pkg-config
  # Qt 6; Qt Charts' CMake package needs the OpenGL one; the window tests deliver events as the
  # window system does, through Qt's private window-system interface
  qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  # the data-log workbook; reading workbooks back (tests, certificate)
  libxlsxwriter-dev libzip-dev libpugixml-dev
  # tests and benchmarks; the reply fuzzer is built with clang's libFuzzer
  libgtest-dev libgmock-dev clang-15 libfuzzer-15-dev
  # programs the tests and run.sh start: a virtual display
  xvfb xauth
  # programs the program and its tests start: LibreOffice makes the certificate PDF (its
  # spreadsheet part, without the desktop GUI); pdftotext reads it back in the tests
  libreoffice-calc-nogui poppler-utils
  # the Debian package: the manual page made from --help; CPack reads the binary's library
  # dependencies with file and dpkg-shlibdeps; lintian, desktop-file-validate and appstreamcli
  # check the package, its desktop entry and its AppStream metadata
  help2man file dpkg-dev lintian desktop-file-utils appstream
)

if [ "${1:-}" = "--print" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root:  apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
