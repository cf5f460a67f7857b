#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if any are missing.
#   scripts/deps.sh           install what is missing and generate the test locale (as root)
#   scripts/deps.sh --print   print the list, one package a line, and install nothing
# The tests run the number-reading windows once more under a German desktop's locale
# (de_DE.UTF-8, a decimal comma): it is generated here when the system lacks it.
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
  # the decimal-comma locale the tests run under once more (generated below)
  locales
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

test_locale=de_DE.UTF-8

# True when `locale -a` lists the test locale (it writes it as de_DE.utf8).
has_test_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && has_test_locale; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root:  apt-get install ${missing[*]}" >&2
  fi
  if ! has_test_locale; then
    echo "The locale $test_locale is not generated; the tests that need it are skipped." >&2
    echo "Generate it as root:  sed -i 's/^# *\($test_locale UTF-8\)/\1/' /etc/locale.gen" \
         "&& locale-gen" >&2
  fi
  [ ${#missing[@]} -eq 0 ]
  exit
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! has_test_locale; then
  echo "Generating the locale $test_locale"
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen; then
    sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen; then
    echo "$test_locale UTF-8" >>/etc/locale.gen
  fi
  locale-gen >/dev/null
fi
