# 32-bit Windows console programs, cross-compiled with MinGW-w64 and run
# under Wine when tested.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# Debian names its compilers by threading flavour; the posix one has the
# std::mutex GoogleTest needs. Fedora, Arch and MSYS2 have one, plainly named.
find_program(SORTKEYS_MINGW_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
find_program(SORTKEYS_MINGW_CC NAMES i686-w64-mingw32-gcc-posix i686-w64-mingw32-gcc)
if(NOT SORTKEYS_MINGW_CXX)
  message(FATAL_ERROR "i686-w64-mingw32-g++ not found: install g++-mingw-w64-i686 (Debian)")
endif()
set(CMAKE_CXX_COMPILER ${SORTKEYS_MINGW_CXX})
if(SORTKEYS_MINGW_CC)
  set(CMAKE_C_COMPILER ${SORTKEYS_MINGW_CC})
endif()
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run)
