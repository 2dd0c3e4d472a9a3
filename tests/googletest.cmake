# GoogleTest for the unit tests: the installed package, or
# else its sources (Debian's googletest package puts them in /usr/src),
# built here with the programs' own compiler, as a cross build needs.
# Sets SORTKEYS_GTEST_LIBRARIES, empty when there is neither.
set(SORTKEYS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, used when no GoogleTest package is found")
set(SORTKEYS_GTEST_LIBRARIES)

# GoogleTest needs std::mutex, which a MinGW-w64 built for win32 threads
# (Debian's i686-w64-mingw32-g++) lacks.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <mutex>
int main() { std::mutex m; m.lock(); m.unlock(); return 0; }" SORTKEYS_HAVE_STD_MUTEX)

if(NOT SORTKEYS_HAVE_STD_MUTEX)
  message("${CMAKE_CXX_COMPILER} has no std::mutex (a MinGW-w64 with win32 threads): GoogleTest and the unit tests are left out; a posix-threads compiler builds them")
  return()
endif()
find_package(GTest QUIET)
if(GTest_FOUND)
  set(SORTKEYS_GTEST_LIBRARIES GTest::gtest GTest::gtest_main)
elseif(NOT CMAKE_DISABLE_FIND_PACKAGE_GTest AND EXISTS ${SORTKEYS_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  add_subdirectory(${SORTKEYS_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its code is not ours to hold to our warnings.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  set(SORTKEYS_GTEST_LIBRARIES gtest gtest_main)
else()
  message("GoogleTest not found: the unit tests are not built; install libgtest-dev (Debian) for them")
endif()
