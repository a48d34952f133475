#!/usr/bin/env bash
# The page, in one command that first installs what is missing from Debian's
# packages and npm: builds the layers and the page for WebAssembly (preset
# wasm), runs the layers' unit tests under node, builds the native
# ortalvin-render to compare against, and runs the browser tests in headless
# Chromium, in Firefox ESR and in WebKitGTK under Xvfb, axe-core among them,
# and ./dev web once in Chromium. Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake ninja-build emscripten googletest python3
          chromium chromium-driver python3-selenium
          firefox-esr webkit2gtk-driver xvfb xdotool
          g++ qt6-base-dev libgl-dev libpng-dev)
# npm may come with a node that is not Debian's, which then stands in for the package.
command -v npm >/dev/null || packages+=(npm)

source scripts/packages.sh

buildWasm() {
  cmake --preset wasm >/dev/null
  cmake --build --preset wasm
}

buildRender() {
  cmake --preset release >/dev/null
  cmake --build --preset release --target ortalvin-render
}

browserTests() {
  local engine=$1
  shift
  # Debian's Selenium belongs to Debian's Python, whichever python3 is first on PATH.
  /usr/bin/python3 tests/web/page_test.py --engine "$engine" --page build/wasm/web/page \
    --render build/release/render/ortalvin-render \
    --axe tests/web/node_modules/axe-core/axe.min.js --corpus tests/data/bmpsuite "$@"
}

# WebKitGTK needs an X server: one of its own, on a display it picks.
inXvfb() {
  local displayFile status=0
  displayFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
  local server=$!
  while [ ! -s "$displayFile" ]; do
    kill -0 "$server" || return 1
    sleep 0.1
  done
  DISPLAY=":$(cat "$displayFile")" "$@" || status=$?
  kill "$server"
  wait "$server" || true
  rm -f "$displayFile"
  return "$status"
}

start=$SECONDS
step "install" installMissing "${packages[@]}"
step "install axe-core and puppeteer-core" npm ci --prefix tests/web --no-audit --no-fund
step "build wasm" buildWasm
step "unit tests under node" ctest --preset wasm
step "build native ortalvin-render" buildRender
step "browser tests in Chromium, ./dev web among them" browserTests chromium --dev-web
step "browser tests in Firefox ESR" browserTests firefox
step "browser tests in WebKitGTK" inXvfb browserTests webkit
echo "== all took $((SECONDS - start)) s"
