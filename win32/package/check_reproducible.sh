#!/usr/bin/env bash
# Makes the zip and the MSI of both Windows builds twice, a second apart and
# in other folders, and checks that the bytes are the same; the first set is
# kept in build/packages/PRESET/, and each zip's read-me has its byte-order
# mark. The builds must have been made first.
set -euo pipefail
cd "$(dirname "$0")/../.."
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
for preset in mingw-window mingw-window-i686; do
  rm -rf "build/packages/$preset"
  win32/package/make_packages.sh "$preset" "build/packages/$preset"
  sleep 1
  win32/package/make_packages.sh "$preset" "$again/$preset"
  for package in "build/packages/$preset"/*; do
    cmp "$package" "$again/$preset/$(basename "$package")"
  done
done
# Older Notepad takes a file without a byte-order mark for the ANSI code page.
for zip in build/packages/*/*.zip; do
  [ "$(unzip -p "$zip" LEESMIJ.txt | head -c 3 | od -An -tx1 | tr -d ' ')" = efbbbf ] || {
    echo "$zip: LEESMIJ.txt has no UTF-8 byte-order mark"
    exit 1
  }
done
echo "the same bytes twice: $(cd build/packages && ls ./*/*)"
