#!/usr/bin/env bash
# The portable zip and the MSI of one Windows build:
#   win32/package/make_packages.sh PRESET OUTPUT-FOLDER
# PRESET is mingw-window (64-bit) or mingw-window-i686 (32-bit), built first.
# With SOURCE_DATE_EPOCH (else the last commit's time) the same build gives
# the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
preset=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
exe="$root/build/$preset/win32/ortalvin.exe"
version=$(sed -n 's/^project(Ortalvin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH TZ=UTC

case $preset in
  mingw-window) arch=x64 programFiles=ProgramFiles64Folder win64=yes ;;
  mingw-window-i686) arch=x86 programFiles=ProgramFilesFolder win64=no ;;
  *) echo "make_packages.sh: unknown preset $preset" >&2; exit 2 ;;
esac

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$exe" "$stage/ortalvin.exe"
cp "$root/build/$preset/render/ortalvin-render.exe" "$stage/ortalvin-render.exe"
# Windows line ends, for Notepad on any Windows.
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
sed 's/$/\r/' "$here/LEESMIJ.txt" >"$stage/LEESMIJ.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

zip="$out/ortalvin-$version-windows-$arch.zip"
rm -f "$zip"
(cd "$stage" && zip -X -D -9 -q "$zip" ortalvin.exe ortalvin-render.exe LEESMIJ.txt LICENSE.txt)

# Codes that change with the version and the architecture, and with nothing else.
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
# takes, the other set to the package code after.
msi="$out/ortalvin-$version-windows-$arch.msi"
rm -f "$msi"
(cd "$stage" && faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" \
  wixl -a "$arch" -o "$msi" ortalvin.wxs)
msibuild "$msi" -s Ortalvin Ortalvin "$arch;1033" "$(guid "package/$arch/$version")"
ls -l "$zip" "$msi"
