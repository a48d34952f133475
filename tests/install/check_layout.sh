#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that exactly the
# expected files arrive there, and that the desktop entry and the metainfo
# pass their validators, and that each names the project's version.
# Usage: check_layout.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/ortalvin
bin/ortalvin-render
share/applications/org.ortalvin.ortalvin.desktop
share/doc/ortalvin/changelog.gz
share/doc/ortalvin/copyright
share/icons/hicolor/48x48/apps/org.ortalvin.ortalvin.png
share/icons/hicolor/scalable/apps/org.ortalvin.ortalvin.svg
share/man/man1/ortalvin-render.1.gz
share/man/man1/ortalvin.1.gz
share/metainfo/org.ortalvin.ortalvin.metainfo.xml"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "installed files differ from the expected layout:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

# Both validators have nothing to remark, not even a hint.
remarks=$(desktop-file-validate "$prefix/share/applications/org.ortalvin.ortalvin.desktop")
remarks+=$(appstreamcli validate --pedantic --no-net \
  "$prefix/share/metainfo/org.ortalvin.ortalvin.metainfo.xml" | grep -v '^✔ Validation was successful.$' || true)
if [ -n "$remarks" ]; then
  echo "$remarks"
  exit 1
fi
# Every place that names the version takes it from the project.
version=$(sed -n 's/^project(Ortalvin VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
zcat "$prefix/share/man/man1/ortalvin.1.gz" | head -1 | grep -q "\"Ortalvin $version\""
zcat "$prefix/share/man/man1/ortalvin-render.1.gz" | head -1 | grep -q "\"Ortalvin $version\""
zcat "$prefix/share/doc/ortalvin/changelog.gz" | head -1 | grep -q "^ortalvin ($version)"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.ortalvin.ortalvin.metainfo.xml"
[ "$("$prefix/bin/ortalvin-render" --version)" = "ortalvin-render $version" ]
# The desktop entry starts the installed program and shows the installed icon.
grep -qx 'Exec=ortalvin' "$prefix/share/applications/org.ortalvin.ortalvin.desktop"
grep -qx 'Icon=org.ortalvin.ortalvin' "$prefix/share/applications/org.ortalvin.ortalvin.desktop"
# It names no folder, so the menu starts the window in the home folder, where
# it looks for afb7.bmp (the README and the man page say so).
! grep -q '^Path=' "$prefix/share/applications/org.ortalvin.ortalvin.desktop"
echo "1 passed, 0 failed"
