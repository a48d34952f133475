# 64-bit Arm Linux with Debian's cross compiler and Debian's multiarch
# packages (qt6-base-dev:arm64, libgtest-dev:arm64) installed beside the
# native ones. Headers and libraries live under /usr with the aarch64
# triplet, where the cross compiler already looks, so no sysroot is set.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The arm64 Qt runs its code generators (moc, rcc, uic) from the native
# install.
set(QT_HOST_PATH /usr CACHE PATH "Native Qt whose tools the build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
    "CMake packages of the native Qt")

# Tests, and the test listing at CTest time, run under user-mode QEMU; the
# arm64 loader and libraries are where multiarch put them.
find_program(ORTALVIN_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORTALVIN_QEMU_AARCH64}")
