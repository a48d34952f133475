#!/usr/bin/env bash
# Cross builds and their tests, each in one command that first installs what
# is missing from Debian's packages:
#   tests/cross/run.sh arm64     64-bit Arm Linux: everything but the benchmarks,
#                                the fuzzer and the host-only checks, tested under QEMU
#   tests/cross/run.sh mingw     64-bit Windows: the layers without Qt and their
#                                unit tests, tested under Wine
#   tests/cross/run.sh compare   the arm64 ortalvin-render against the native one,
#                                picture for picture
# Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/../.."

nativePackages=(cmake ninja-build g++ qt6-base-dev libgl-dev libpng-dev python3)
arm64Packages=(g++-aarch64-linux-gnu qemu-user qt6-base-dev:arm64 libpng-dev:arm64 libgtest-dev:arm64)
# GoogleTest is built from Debian's sources (package googletest) with the tests.
mingwPackages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest)

source scripts/packages.sh

installArm64() {
  # Its package lists arrive with the update before the install.
  dpkg --print-foreign-architectures | grep -qx arm64 ||
    "${asRoot[@]}" dpkg --add-architecture arm64
  installMissing "${nativePackages[@]}" "${arm64Packages[@]}"
}

configure() {
  cmake --preset "$1" >/dev/null
}

buildAndTest() {
  local preset=$1
  step "configure $preset" configure "$preset"
  step "build $preset" cmake --build --preset "$preset"
  step "test $preset" ctest --preset "$preset"
}

compareRender() {
  step "configure release" configure release
  step "build native ortalvin-render" cmake --build --preset release --target ortalvin-render
  step "configure arm64" configure arm64
  step "build arm64 ortalvin-render" cmake --build --preset arm64 --target ortalvin-render
  step "compare the pictures" python3 tests/cross/compare_render.py \
    --reference build/release/render/ortalvin-render \
    --candidate build/arm64/render/ortalvin-render --emulator qemu-aarch64
}

start=$SECONDS
case "${1:-}" in
  arm64)
    step "install" installArm64
    buildAndTest arm64
    ;;
  mingw)
    step "install" installMissing "${mingwPackages[@]}"
    buildAndTest mingw
    ;;
  compare)
    step "install" installArm64
    compareRender
    ;;
  *)
    echo "usage: tests/cross/run.sh arm64 | mingw | compare" >&2
    exit 2
    ;;
esac
echo "== all took $((SECONDS - start)) s"
