# 32-bit Windows console programs, cross-compiled with Debian 12's
# MinGW-w64 GCC (its sysroot /usr/i686-w64-mingw32) and run under Wine
# when tested.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# Debian 12 names its compilers by threading flavour, and the plain name is
# the win32 one, which lacks the std::mutex GoogleTest needs: only the
# posix one is taken. (The C compiler builds GoogleTest's own project.)
find_program(SORTKEYS_MINGW_CXX NAMES i686-w64-mingw32-g++-posix)
find_program(SORTKEYS_MINGW_CC NAMES i686-w64-mingw32-gcc-posix)
if(NOT SORTKEYS_MINGW_CXX OR NOT SORTKEYS_MINGW_CC)
  message(FATAL_ERROR "i686-w64-mingw32-g++-posix not found: install g++-mingw-w64-i686-posix (Debian)")
endif()
set(CMAKE_CXX_COMPILER ${SORTKEYS_MINGW_CXX})
set(CMAKE_C_COMPILER ${SORTKEYS_MINGW_CC})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run)
