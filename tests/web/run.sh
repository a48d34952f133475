#!/usr/bin/env bash
# The page, in one command that first installs what is missing from Debian's
# packages and npm: builds the layers and the page for WebAssembly (preset
# wasm), runs the layers' unit tests under node, builds the native
# ortalvin-render to compare against, and runs the browser tests in headless
# Chromium, axe-core among them. Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake ninja-build emscripten googletest python3
          chromium chromium-driver python3-selenium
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
  # Debian's Selenium belongs to Debian's Python, whichever python3 is first on PATH.
  /usr/bin/python3 tests/web/page_test.py --page build/wasm/web/page \
    --render build/release/render/ortalvin-render \
    --axe tests/web/node_modules/axe-core/axe.min.js --corpus tests/data/bmpsuite
}

start=$SECONDS
step "install" installMissing "${packages[@]}"
step "install axe-core" npm ci --prefix tests/web --no-audit --no-fund
step "build wasm" buildWasm
step "unit tests under node" ctest --preset wasm
step "build native ortalvin-render" buildRender
step "browser tests" browserTests
echo "== all took $((SECONDS - start)) s"
