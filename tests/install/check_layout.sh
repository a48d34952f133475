#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that exactly the
# expected files arrive there, and that the desktop entry and the metainfo
# pass their validators. Usage: check_layout.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/ortalvin
bin/ortalvin-render
share/applications/org.ortalvin.Ortalvin.desktop
share/icons/hicolor/48x48/apps/org.ortalvin.Ortalvin.png
share/icons/hicolor/scalable/apps/org.ortalvin.Ortalvin.svg
share/man/man1/ortalvin-render.1
share/man/man1/ortalvin.1
share/metainfo/org.ortalvin.Ortalvin.metainfo.xml"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "installed files differ from the expected layout:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

desktop-file-validate "$prefix/share/applications/org.ortalvin.Ortalvin.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.ortalvin.Ortalvin.metainfo.xml"
# The desktop entry starts the installed program and shows the installed icon.
grep -qx 'Exec=ortalvin' "$prefix/share/applications/org.ortalvin.Ortalvin.desktop"
grep -qx 'Icon=org.ortalvin.Ortalvin' "$prefix/share/applications/org.ortalvin.Ortalvin.desktop"
echo "1 passed, 0 failed"
