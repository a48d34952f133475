# Tests and benchmarks whose library is missing are left out of a plain
# build, so that building the programs needs only the programs' packages.
# The presets require them all instead: a test silently left out of CI
# would pass for the wrong reason.
option(ORTALVIN_REQUIRE_TEST_PACKAGES
  "Stop when a library that tests or benchmarks need is missing, instead of leaving them out" OFF)

# Says which tests are left out and which Debian package brings them back.
function(ortalvin_leave_out what package)
  if(ORTALVIN_REQUIRE_TEST_PACKAGES)
    message(FATAL_ERROR "${what} need the package ${package}, which is not installed")
  endif()
  message(STATUS "${what} are left out: install ${package} to build them")
endfunction()
