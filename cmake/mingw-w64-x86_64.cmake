# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: POSIX threads,
# which std::thread and std::mutex need):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs are linked statically (no DLL beside them that Windows lacks: libgcc, libstdc++,
# winpthread); the tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(rg_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${rg_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${rg_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${rg_mingw}-windres)

# Headers and libraries of the target only from MinGW's own tree; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${rg_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(rg_wine64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT rg_wine64)
  find_program(rg_wine64 NAMES wine64 wine)
endif()
if(rg_wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${rg_wine64})
endif()
