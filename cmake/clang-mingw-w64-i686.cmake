# 32-bit Windows console programs, cross-compiled with Clang for the
# i686-w64-mingw32 target against MinGW-w64's headers and libraries, and
# run under Wine when tested.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(SORTKEYS_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${SORTKEYS_MINGW_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${SORTKEYS_MINGW_TARGET})
# MinGW-w64's own binutils archive, strip and compile resources, as for GCC.
set(CMAKE_RC_COMPILER ${SORTKEYS_MINGW_TARGET}-windres)
set(CMAKE_AR ${SORTKEYS_MINGW_TARGET}-ar)
set(CMAKE_RANLIB ${SORTKEYS_MINGW_TARGET}-ranlib)
set(CMAKE_STRIP ${SORTKEYS_MINGW_TARGET}-strip)

# Clang takes the C++ library from MinGW-w64's GCC, but does not recognise
# Debian's folder names for it (12-posix), so it is named here: Debian's
# posix flavour first, whose std::mutex GoogleTest needs, else the plain
# name other distributions use.
find_program(SORTKEYS_MINGW_GXX NAMES ${SORTKEYS_MINGW_TARGET}-g++-posix ${SORTKEYS_MINGW_TARGET}-g++)
if(SORTKEYS_MINGW_GXX)
  execute_process(COMMAND ${SORTKEYS_MINGW_GXX} -print-libgcc-file-name
                  OUTPUT_VARIABLE SORTKEYS_MINGW_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT EXISTS "${SORTKEYS_MINGW_LIBGCC}")
  message(FATAL_ERROR "${SORTKEYS_MINGW_TARGET}-g++ not found: install g++-mingw-w64-i686-posix (Debian), "
                      "mingw32-gcc-c++ (Fedora) or mingw-w64-gcc (Arch)")
endif()
get_filename_component(SORTKEYS_MINGW_GCC_DIR ${SORTKEYS_MINGW_LIBGCC} DIRECTORY)
set(SORTKEYS_MINGW_CXX_INCLUDE ${SORTKEYS_MINGW_GCC_DIR}/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${SORTKEYS_MINGW_CXX_INCLUDE} -isystem ${SORTKEYS_MINGW_CXX_INCLUDE}/${SORTKEYS_MINGW_TARGET} -isystem ${SORTKEYS_MINGW_CXX_INCLUDE}/backward")
# -pthread puts the thread library among the runtime libraries of a static
# link, after the unwinder that needs it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${SORTKEYS_MINGW_GCC_DIR} -pthread")

# The sysroot GCC uses; Clang is told it where it would not look itself
# (its own guess is /usr/TARGET).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-sysroot.cmake)
sortkeys_mingw_sysroot(${SORTKEYS_MINGW_GXX} CMAKE_FIND_ROOT_PATH)
if(NOT CMAKE_FIND_ROOT_PATH STREQUAL "/usr/${SORTKEYS_MINGW_TARGET}")
  set(CMAKE_SYSROOT ${CMAKE_FIND_ROOT_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run)
