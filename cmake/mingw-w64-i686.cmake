# 32-bit Windows console programs, cross-compiled with MinGW-w64 GCC and
# run under Wine when tested.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# Debian 12 names its compilers by threading flavour, and its plain name is
# the win32 one, which lacks the std::mutex GoogleTest needs: the posix one
# comes first. Other distributions (Fedora, Arch) have the plain name only.
# (The C compiler builds GoogleTest's own project.)
find_program(SORTKEYS_MINGW_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
if(SORTKEYS_MINGW_CXX MATCHES "-posix$")
  find_program(SORTKEYS_MINGW_CC NAMES i686-w64-mingw32-gcc-posix)
else()
  find_program(SORTKEYS_MINGW_CC NAMES i686-w64-mingw32-gcc)
endif()
if(NOT SORTKEYS_MINGW_CXX OR NOT SORTKEYS_MINGW_CC)
  message(FATAL_ERROR "i686-w64-mingw32-g++ not found: install g++-mingw-w64-i686-posix (Debian), "
                      "mingw32-gcc-c++ (Fedora) or mingw-w64-gcc (Arch)")
endif()
set(CMAKE_CXX_COMPILER ${SORTKEYS_MINGW_CXX})
set(CMAKE_C_COMPILER ${SORTKEYS_MINGW_CC})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-sysroot.cmake)
sortkeys_mingw_sysroot(${SORTKEYS_MINGW_CXX} CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run)
