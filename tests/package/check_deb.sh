#!/usr/bin/env bash
# Builds the Debian package, installs it as a user would (dpkg -i, then
# apt-get -f install for its dependencies), starts the installed window under
# Xvfb and the installed companion tool once, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset release >/dev/null
cmake --build --preset release
(cd build/release && cpack -G DEB >/dev/null)
package=$(ls build/release/ortalvin_*.deb)
echo "package: $package"
dpkg-deb --field "$package" Depends

dpkg -i "$package" || DEBIAN_FRONTEND=noninteractive apt-get -f install -y
trap 'dpkg -r ortalvin >/dev/null' EXIT

folder=$(mktemp -d)
cd "$folder"
/usr/bin/ortalvin-render -m uniform -p 30 uniform.png
[ -s uniform.png ]

Xvfb :98 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; dpkg -r ortalvin >/dev/null' EXIT
export DISPLAY=:98
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
/usr/bin/ortalvin &
window=$!
# The installed window is up once X knows a visible window of its process.
for _ in $(seq 600); do
  xdotool search --onlyvisible --pid "$window" >/dev/null 2>&1 && break
  sleep 0.05
done
xdotool search --onlyvisible --pid "$window" >/dev/null
kill "$window"
echo "installed ortalvin and ortalvin-render ran"
