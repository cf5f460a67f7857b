#!/usr/bin/env bash
# Checks the Debian package and tries it the way a new user would, without installing it: its
# files and dependencies, lintian, the desktop entry, the AppStream metadata and the manual page,
# then the program unpacked into a scratch folder (its version, its installation check and two
# readings from the built-in software meter).
#   scripts/check-package.sh [PACKAGE.deb]      (default: the one in dist/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "package check failed: $*" >&2
  exit 1
}

if [ $# -gt 0 ]; then
  deb=$1
else
  debs=("$top"/dist/kr420-view_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one package in dist/"
  fi
  deb=${debs[0]}
fi
# The program reports its folder with symbolic links resolved.
scratch=$(realpath "$(mktemp -d)")
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

echo "== package: $(basename "$deb")"
version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$(dpkg-parsechangelog -l "$top/packaging/changelog" -S Version)" ] ||
  fail "version $version is not the changelog's latest entry"
grep -q "<release version=\"$version\"" "$top/packaging/io.kr420.View.metainfo.xml" ||
  fail "the AppStream metadata has no release $version"
for f in usr/bin/kr420-view \
  usr/share/kr420-view/Z_Test_Certificate_Template.xlsx \
  usr/share/applications/kr420-view.desktop \
  usr/share/metainfo/io.kr420.View.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/kr420-view.svg \
  usr/share/man/man1/kr420-view.1.gz \
  usr/share/doc/kr420-view/copyright \
  usr/share/doc/kr420-view/changelog.gz \
  usr/share/lintian/overrides/kr420-view; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6charts6 libxlsxwriter \
  libzip libpugixml; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *libreoffice-calc* ]] ||
  fail "LibreOffice Calc is not recommended"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"

echo "== desktop entry and AppStream metadata"
desktop-file-validate "$root/usr/share/applications/kr420-view.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/io.kr420.View.metainfo.xml"

# The unpacked program runs as a new user would: no settings of its own yet, no display.
program="$root/usr/bin/kr420-view"
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch/home" \
    XDG_CONFIG_HOME="$scratch/home/.config" timeout 60 "$program" "$@"
}
mkdir -p "$scratch/home"

echo "== manual page"
page=$(zcat "$root/usr/share/man/man1/kr420-view.1.gz" | sed 's/\\-/-/g')
for option in $(run --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  grep -qE -- "${option}([^a-z-]|$)" <<<"$page" || fail "the manual page does not document $option"
done

echo "== the unpacked program"
[ "$(run --version)" = "KR420 View v$version" ] || fail "--version says $(run --version)"
check=$(run --check-install) || fail "the installation check failed: $check"
echo "$check"
[[ "$check" == *"Certificate template: $root/usr/share/kr420-view/"* ]] ||
  fail "the program did not find its template in the unpacked package"
readings=$(run --demo --read 0 12) || fail "--demo --read 0 12 failed: $readings"
number='^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$'
if [ "$(wc -l <<<"$readings")" -ne 2 ] || grep -qvE "$number" <<<"$readings"; then
  fail "--demo --read 0 12 printed: $readings"
fi
echo "software meter readings: $(tr '\n' ' ' <<<"$readings")"
