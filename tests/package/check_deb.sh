#!/usr/bin/env bash
# Builds the Debian package twice, here and from a copy of the sources in
# another folder, and checks that both are the same bytes and that lintian
# finds nothing to warn about. Then installs it as a user would (dpkg -i, then
# apt-get -f install for its dependencies), starts the installed window under
# Xvfb and the installed companion tool once, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Timestamps in the package are those of the last commit, not of the build.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

buildPackage() {
  (cd "$1" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null &&
     cd build/release && rm -f ortalvin_*.deb && cpack -G DEB >/dev/null)
  ls "$1"/build/release/ortalvin_*.deb
}

package=$(buildPackage .)
elsewhere=$(mktemp -d)
mkdir "$elsewhere/another-folder"
git ls-files -z | xargs -0 cp --parents -t "$elsewhere/another-folder"
second=$(buildPackage "$elsewhere/another-folder")
sha256sum "$package" "$second"
same=$([ "$(sha256sum <"$package")" = "$(sha256sum <"$second")" ] && echo yes || echo no)
rm -rf "$elsewhere"
if [ "$same" != yes ]; then
  echo "the package built in two folders differs"
  exit 1
fi
echo "package: $package, the same bytes from two folders"
dpkg-deb --field "$package" Depends

# Lintian runs as root here, which it notes; any E: or W: tag fails.
tags=$(lintian --pedantic "$package" 2>/dev/null || true)
echo "${tags:-lintian: no tags}"
if grep -q '^[EW]:' <<<"$tags"; then
  exit 1
fi

dpkg -i "$package" || DEBIAN_FRONTEND=noninteractive apt-get -f install -y
trap 'dpkg -r ortalvin >/dev/null' EXIT

folder=$(mktemp -d)
cd "$folder"
/usr/bin/ortalvin-render -m uniform -p 30 uniform.png
[ -s uniform.png ]

# xvfb-run picks a free display and starts the program once the server is up.
# The installed window is up once X knows a visible window of its process.
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" bash -c '
  /usr/bin/ortalvin &
  window=$!
  for _ in $(seq 600); do
    xdotool search --onlyvisible --pid "$window" >/dev/null 2>&1 && break
    sleep 0.05
  done
  xdotool search --onlyvisible --pid "$window" >/dev/null
  kill "$window"'
echo "installed ortalvin and ortalvin-render ran"
