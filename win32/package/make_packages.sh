#!/usr/bin/env bash
# The portable zip and the MSI of one Windows build:
#   win32/package/make_packages.sh PRESET OUTPUT-FOLDER [BUILD-FOLDER]
# PRESET is mingw-window (64-bit) or mingw-window-i686 (32-bit), built first
# in BUILD-FOLDER (build/PRESET unless given). The version is the project's,
# or the one the build was configured with for a test
# (-DORTALVIN_VERSION_FOR_TEST=...). With SOURCE_DATE_EPOCH (else the last
# commit's time) the same build gives the same bytes.
#
# With ORTALVIN_SIGN_PKCS12 naming a PKCS#12 file and ORTALVIN_SIGN_PASSWORD
# its password, both programs and the MSI are signed with osslsigncode,
# timestamped by the RFC 3161 server ORTALVIN_SIGN_TIMESTAMP where one is
# named; a signature holds the time it was made, so signed packages differ
# from one build to the next.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
preset=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
build=$(cd "${3:-$root/build/$preset}" && pwd)
version=$(sed -n 's/^ORTALVIN_VERSION_FOR_TEST:STRING=\(..*\)$/\1/p' "$build/CMakeCache.txt")
[ -n "$version" ] ||
  version=$(sed -n 's/^project(Ortalvin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH TZ=UTC

# Windows Installer names the 32-bit processor Intel.
case $preset in
  mingw-window) arch=x64 platform=x64 programFiles=ProgramFiles64Folder win64=yes ;;
  mingw-window-i686) arch=x86 platform=Intel programFiles=ProgramFilesFolder win64=no ;;
  *) echo "make_packages.sh: unknown preset $preset" >&2; exit 2 ;;
esac

sign() {
  [ -n "${ORTALVIN_SIGN_PKCS12:-}" ] || return 0
  local timestamp=()
  [ -z "${ORTALVIN_SIGN_TIMESTAMP:-}" ] || timestamp=(-ts "$ORTALVIN_SIGN_TIMESTAMP")
  # The password reaches osslsigncode through a pipe, not its command line.
  osslsigncode sign -pkcs12 "$ORTALVIN_SIGN_PKCS12" \
    -readpass <(printf '%s' "${ORTALVIN_SIGN_PASSWORD:-}") -h sha256 -n Ortalvin \
    "${timestamp[@]}" -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$build/win32/ortalvin.exe" "$stage/ortalvin.exe"
cp "$build/render/ortalvin-render.exe" "$stage/ortalvin-render.exe"
cp "$build/win32/ortalvin.ico" "$stage/ortalvin.ico"
sign "$stage/ortalvin.exe"
sign "$stage/ortalvin-render.exe"
# Windows line ends, and the read-me with a byte-order mark, so that Notepad
# on any Windows reads it as UTF-8.
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
{ printf '\357\273\277'; sed 's/$/\r/' "$here/LEESMIJ.txt"; } >"$stage/LEESMIJ.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

zip="$out/ortalvin-$version-windows-$arch.zip"
rm -f "$zip"
(cd "$stage" && zip -X -D -9 -q "$zip" ortalvin.exe ortalvin-render.exe LEESMIJ.txt LICENSE.txt)

# Codes that change with the version and the architecture, and with nothing
# else; the upgrade code with the architecture alone.
guid() {
  python3 -c 'import sys, uuid; print("{%s}" % str(uuid.uuid5(uuid.NAMESPACE_URL, "https://ortalvin.org/" + sys.argv[1])).upper())' "$1"
}
sed -e "s|@PRODUCT_CODE@|$(guid "product/$arch/$version")|" \
    -e "s|@PACKAGE_CODE@|$(guid "package/$arch/$version")|" \
    -e "s|@UPGRADE_CODE@|$(guid "upgrade/$arch")|" \
    -e "s|@COMPONENT_PROGRAM@|$(guid "component/program/$arch")|" \
    -e "s|@COMPONENT_SHORTCUT@|$(guid "component/shortcut/$arch")|" \
    -e "s|@VERSION@|$version|g" \
    -e "s|@PROGRAM_FILES@|$programFiles|" -e "s|@WIN64@|$win64|g" \
    "$here/ortalvin.wxs.in" >"$stage/ortalvin.wxs"
# wixl stamps the package with the time and a random revision code: the one
# is held at SOURCE_DATE_EPOCH, the clock stopped there for however long wixl
# takes, the other set to the package code after. It leaves the programs'
# versions out of the File table, which Windows Installer compares.
msi="$out/ortalvin-$version-windows-$arch.msi"
rm -f "$msi"
(cd "$stage" && faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" \
  wixl -a "$arch" -o "$msi" ortalvin.wxs)
msibuild "$msi" -q "UPDATE \`File\` SET \`Version\` = '$version.0' WHERE \`File\` = 'OrtalvinExe' OR \`File\` = 'RenderExe'"
msibuild "$msi" -s Ortalvin Ortalvin "$platform;1033" "$(guid "package/$arch/$version")"
sign "$msi"
ls -l "$zip" "$msi"
