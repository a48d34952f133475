#!/usr/bin/env bash
# Makes the zip and the MSI of both Windows builds twice, a second apart and
# in other folders, and checks that the bytes are the same; the first set is
# kept in build/packages/PRESET/. The builds must have been made first.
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
echo "the same bytes twice: $(cd build/packages && ls ./*/*)"
