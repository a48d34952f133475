# Options every target of ours shares, gathered on one interface target.
add_library(ortalvin_options INTERFACE)

target_compile_options(ortalvin_options INTERFACE
  -Wall -Wextra -Wpedantic
  # The arithmetic is specified in 80-bit extended precision with rounding
  # at each held value; contracting a*b+c into one fused operation would
  # skip a rounding and move a pixel now and then.
  -ffp-contract=off
  -fno-fast-math)

# Tests and tools find the public BMP corpus in the test data.
set(ORTALVIN_BMPSUITE_DIR "${PROJECT_SOURCE_DIR}/tests/data/bmpsuite"
    CACHE PATH "Folder of the public BMP test corpus (g/, q/, b/, x/, html/)")

option(ORTALVIN_WERROR "Treat warnings as errors (CI builds keep the code warning-free)" OFF)
if(ORTALVIN_WERROR)
  target_compile_options(ortalvin_options INTERFACE -Werror)
endif()

# Windows 7 (6.1) is the oldest Windows the programs claim in their headers;
# the linker's default is older still.
if(WIN32)
  target_link_options(ortalvin_options INTERFACE
    -Wl,--major-subsystem-version,6,--minor-subsystem-version,1
    -Wl,--major-os-version,6,--minor-os-version,1)
endif()
