# WebAssembly with Debian's emscripten. Its link step runs its optimiser under
# node, which finds Debian's JavaScript modules (acorn) through NODE_PATH only
# when the node on PATH is not Debian's own: the compilers are called through
# wrappers that set it.
set(CMAKE_C_COMPILER "${CMAKE_CURRENT_LIST_DIR}/emscripten/emcc")
set(CMAKE_CXX_COMPILER "${CMAKE_CURRENT_LIST_DIR}/emscripten/em++")

# Tests, and the test listing at CTest time, run under node. The loader that
# emscripten generates takes a global fetch() to mean a browser; node has one
# from version 18 on.
find_program(ORTALVIN_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORTALVIN_NODE};--no-experimental-fetch")

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Errors are exceptions, whose catching emscripten leaves out by default.
set(CMAKE_C_FLAGS_INIT -fexceptions)
set(CMAKE_CXX_FLAGS_INIT -fexceptions)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fexceptions)
