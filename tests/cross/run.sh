#!/usr/bin/env bash
# Cross builds and their tests, each in one command that first installs what
# is missing from Debian's packages:
#   tests/cross/run.sh arm64     64-bit Arm Linux: everything but the benchmarks,
#                                the fuzzer and the host-only checks, tested under QEMU
#   tests/cross/run.sh mingw     64-bit Windows: the layers without Qt and their
#                                unit tests, tested under Wine
#   tests/cross/run.sh compare   the arm64 ortalvin-render against the native one,
#                                picture for picture
#   tests/cross/run.sh windows   the window on the Win32 API, 64- and 32-bit: built,
#                                its imports checked against Windows 7, tested end
#                                to end under Wine in Xvfb, and as on Windows 7 and
#                                8.1 in a build with the tests' hooks, packaged as zip
#                                and MSI twice and compared, without those hooks,
#                                signed with a throwaway certificate, the MSIs
#                                installed, upgraded and removed
# Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/../.."

nativePackages=(cmake ninja-build g++ qt6-base-dev libgl-dev libpng-dev python3)
arm64Packages=(g++-aarch64-linux-gnu qemu-user qt6-base-dev:arm64 libpng-dev:arm64 libgtest-dev:arm64
              pngcheck)
# GoogleTest is built from Debian's sources (package googletest) with the tests.
mingwPackages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest)
# The native ortalvin-render draws the pictures the window must show; wine32
# runs the 32-bit build; fonts-wine brings the fonts Windows has (the tests
# put them where Wine finds them); osslsigncode signs, openssl makes the
# tests' certificate; xkbevd (x11-xkb-utils) counts the beeps.
windowsPackages=("${nativePackages[@]}" g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                 wine64 wine32:i386 fonts-wine xvfb xdotool x11-apps imagemagick msitools wixl
                 zip faketime osslsigncode openssl x11-xkb-utils)
# libpng for MinGW is built from Debian's source package (apt-get source);
# zlib for MinGW is Debian's.
windowsPackages+=(libz-mingw-w64-dev dpkg-dev)

source scripts/packages.sh

installArm64() {
  # Its package lists arrive with the update before the install.
  dpkg --print-foreign-architectures | grep -qx arm64 ||
    "${asRoot[@]}" dpkg --add-architecture arm64
  installMissing "${nativePackages[@]}" "${arm64Packages[@]}"
}

installWindows() {
  dpkg --print-foreign-architectures | grep -qx i386 ||
    "${asRoot[@]}" dpkg --add-architecture i386
  installMissing "${windowsPackages[@]}"
}

# libpng for MinGW, which Debian does not package: built once per target from
# Debian's libpng1.6 source, static, into build/mingw-libpng/TARGET, where the
# mingw-window presets look for it. Where apt knows no source packages yet,
# it is told of them from the archives it takes binary packages from.
debSources=/etc/apt/sources.list.d/ortalvin-deb-src.sources
addDebSources() {
  apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Package:' && return
  echo "apt has no source packages: adding deb-src entries for its archives to $debSources"
  python3 tests/cross/deb_src_entries.py | "${asRoot[@]}" tee "$debSources"
  "${asRoot[@]}" apt-get update
}
buildMingwPng() {
  local target=$1 root=$PWD/build/mingw-libpng
  [ -f "$root/$target/lib/libpng.a" ] && return
  addDebSources
  if [ ! -f "$root/source/CMakeLists.txt" ]; then
    rm -rf "$root/download" "$root/source"
    mkdir -p "$root/download"
    (cd "$root/download" && apt-get source libpng1.6)
    mv "$root"/download/libpng1.6-*/ "$root/source"
  fi
  cmake -S "$root/source" -B "$root/build-$target" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$target.cmake" \
    -DCMAKE_INSTALL_PREFIX="$root/$target" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="/usr/$target/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$target/include" >/dev/null
  cmake --build "$root/build-$target" --target install >/dev/null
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

# Wine runs 32-bit programs through its 32-bit loader, which needs a kernel
# that runs 32-bit x86 programs (IA32 emulation); some VMs lack it.
runs32Bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# The window once more for each architecture, with the tests' hooks that the
# shipped one has not: the end-to-end tests run it as Windows 7 and 8.1.
buildWithTestHooks() {
  local preset
  for preset in mingw-window mingw-window-i686; do
    cmake --preset "$preset" -B "build/$preset-test-hooks" -DORTALVIN_BUILD_TEST_HOOKS=ON \
      >/dev/null
    cmake --build "build/$preset-test-hooks" --parallel 2 --target ortalvin
  done
}

# The end-to-end tests of both builds (the 32-bit one where it runs) under
# Wine, in one session and one prefix, made once and reused.
windowsEndToEnd() {
  local builds=(--exe build/mingw-window/win32/ortalvin.exe
                --probe build/mingw-window/tests/win32/window_probe.exe
                --hooked build/mingw-window-test-hooks/win32/ortalvin.exe)
  runs32Bit && builds+=(--exe build/mingw-window-i686/win32/ortalvin.exe
                        --probe build/mingw-window-i686/tests/win32/window_probe.exe
                        --hooked build/mingw-window-i686-test-hooks/win32/ortalvin.exe)
  python3 tests/win32/window_wine_e2e.py "${builds[@]}" \
    --render build/release/render/ortalvin-render --prefix build/wine-e2e "$@"
}

# The Windows tool draws what the native one draws, and takes names,
# standard output and refusals as it does, names with backslashes included.
compareRenderUnderWine() {
  local preset=$1
  python3 tests/cross/compare_render.py --reference build/release/render/ortalvin-render \
    --candidate "build/$preset/render/ortalvin-render.exe" --backslashes \
    --emulator "$PWD/cmake/toolchains/wine-run.sh $PWD/build/$preset/wine-render"
}

# The same tree built as the next patch version, whose packages the MSI test
# installs over this version's.
nextVersion() {
  sed -n 's/^project(Ortalvin VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1.\2.\3/p' CMakeLists.txt |
    awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }'
}
buildNextVersion() {
  local preset
  for preset in mingw-window mingw-window-i686; do
    cmake --preset "$preset" -B "build/$preset-next" \
      -DORTALVIN_VERSION_FOR_TEST="$(nextVersion)" >/dev/null
    cmake --build "build/$preset-next" --target ortalvin ortalvin-render
    win32/package/make_packages.sh "$preset" build/packages-next "build/$preset-next" >/dev/null
  done
}

# The tests' hooks read their names from the environment; the window built
# with them holds those names, and no program in a zip or an MSI does.
shippedWithoutTestHooks() {
  local unpacked package programs
  local name
  for name in ORTALVIN_TEST_AVOID ORTALVIN_TEST_PAUSE ORTALVIN_TEST_COUNT; do
    grep -q "$name" build/mingw-window-test-hooks/win32/ortalvin.exe
  done
  unpacked=$(mktemp -d)
  for package in build/packages/*/*.zip build/packages/*/*.msi; do
    rm -rf "$unpacked" && mkdir "$unpacked"
    case $package in
      *.zip) unzip -q "$package" -d "$unpacked" ;;
      *) msiextract -C "$unpacked" "$package" >/dev/null ;;
    esac
    programs=$(find "$unpacked" -name '*.exe' | wc -l)
    if [ "$programs" -ne 2 ] || grep -rq ORTALVIN_TEST_ "$unpacked"; then
      echo "FAIL $package: the tests' hooks in its $programs programs"
      rm -rf "$unpacked"
      return 1
    fi
    echo "ok   $package: its $programs programs without the tests' hooks"
  done
  rm -rf "$unpacked"
}

msiTests() {
  local next builds=()
  next=$(nextVersion)
  builds=(--msi build/packages/mingw-window/ortalvin-*-windows-x64.msi
          --next "build/packages-next/ortalvin-$next-windows-x64.msi"
          --probe build/mingw-window/tests/win32/window_probe.exe)
  runs32Bit && builds+=(--msi build/packages/mingw-window-i686/ortalvin-*-windows-x86.msi
                        --next "build/packages-next/ortalvin-$next-windows-x86.msi"
                        --probe build/mingw-window-i686/tests/win32/window_probe.exe)
  python3 tests/win32/msi_wine_test.py "${builds[@]}" --prefix build/wine-msi
}

windows() {
  step "configure release" configure release
  step "build native ortalvin-render" cmake --build --preset release --target ortalvin-render
  step "libpng for 64-bit MinGW" buildMingwPng x86_64-w64-mingw32
  step "libpng for 32-bit MinGW" buildMingwPng i686-w64-mingw32
  for preset in mingw-window mingw-window-i686; do
    step "configure $preset" configure "$preset"
    step "build $preset" cmake --build --preset "$preset" --target ortalvin window_probe \
      ortalvin-render
  done
  step "the window with the tests' hooks" buildWithTestHooks
  step "the programs' headers, imports and manifests against Windows 7" \
    python3 tests/win32/check_imports.py \
    --minimum 6.1 build/mingw-window{,-i686}/win32/ortalvin.exe \
    build/mingw-window{,-i686}/render/ortalvin-render.exe
  step "64-bit ortalvin-render.exe against the native one" compareRenderUnderWine mingw-window
  if runs32Bit; then
    step "32-bit ortalvin-render.exe against the native one" \
      compareRenderUnderWine mingw-window-i686
  else
    echo "== SKIPPED the 32-bit window's pixel table and ortalvin-render.exe:" \
      "this kernel runs no 32-bit x86 programs"
  fi
  step "the window under Wine at 96 dpi, and as on Windows 7 and 8.1" windowsEndToEnd
  step "the window at 144 dpi, and as on Windows 7 and 8.1" windowsEndToEnd --dpi 144 \
    --only placement --only older-windows
  step "the window at 192 dpi" windowsEndToEnd --dpi 192 --only placement
  step "zip and MSI, twice, byte for byte" win32/package/check_reproducible.sh
  step "the packages' programs without the tests' hooks" shippedWithoutTestHooks
  step "signed with a throwaway certificate" tests/win32/check_signing.sh
  step "the next version, built and packaged" buildNextVersion
  step "the MSIs installed, upgraded and removed under Wine" msiTests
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
  windows)
    step "install" installWindows
    windows
    ;;
  *)
    echo "usage: tests/cross/run.sh arm64 | mingw | compare | windows" >&2
    exit 2
    ;;
esac
echo "== all took $((SECONDS - start)) s"
