# What each compiler family needs to build this project, in one place.
# Every target of ours links sortkeys_build_flags; third-party code (the
# test framework) keeps its own flags.
add_library(sortkeys_build_flags INTERFACE)

if(MSVC)
  # The C runtime's portable functions (fopen, strtok) are what we want.
  target_compile_options(sortkeys_build_flags INTERFACE /W4 /permissive-)
  target_compile_definitions(sortkeys_build_flags INTERFACE _CRT_SECURE_NO_WARNINGS)
else()
  target_compile_options(sortkeys_build_flags INTERFACE -Wall -Wextra -Wpedantic)
endif()

if(MINGW)
  # A lone .exe that needs no MinGW runtime DLL beside it, and that comes
  # out byte for byte the same from every build of a commit with one
  # toolchain: no link time stamp in its header. Large address aware: on 64-bit Windows a 32-bit
  # program then gets 4 GB of address space, not 2 GB.
  target_link_options(sortkeys_build_flags INTERFACE -static -Wl,--no-insert-timestamp
                      -Wl,--large-address-aware)
endif()

# The programs do not depend on where the sources and the build folder lie:
# debug information, __FILE__ and assertions name them by the same short
# paths in every checkout, so a build with -g gives the same stripped
# programs (their build ID is taken over the debug information) in any
# folder. The build folder comes last: GCC takes the last match, Clang the
# longest, and the build folder may lie inside the sources.
# Clang's recorded command line (-grecord-command-line) keeps the options
# as given, so the build folder is not named in them: Clang is told the
# folder it compiles in is "." instead (GCC records no prefix map).
# Clang has it from 13 on (known by version: a trial compile fails with a
# builder's flags that Clang warns about, such as -ffat-lto-objects).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 13)
  target_compile_options(sortkeys_build_flags INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-compilation-dir=.)
elseif(NOT MSVC)
  target_compile_options(sortkeys_build_flags INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
# GNU as writes the folder it runs in as the line table's first folder
# when GCC names a file before that folder, as it does in the code of fat
# LTO objects (-ffat-lto-objects), which a linker without GCC's plugin
# (lld) links: as gets the map too. -Xassembler, as -Wa would split a
# folder's name at its commas.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(sortkeys_build_flags INTERFACE
    "SHELL:-Xassembler \"--debug-prefix-map=${PROJECT_BINARY_DIR}=.\"")
endif()
# With link-time optimisation GCC compiles again when it links, and names
# the folder it links in, so the link needs the same maps. Its lto-wrapper
# hands them to make in single quotes: a folder whose name holds one would
# fail the link, so it builds without them (its debug information then
# names the folder).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT "${PROJECT_SOURCE_DIR}${PROJECT_BINARY_DIR}" MATCHES "'")
  target_link_options(sortkeys_build_flags INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()

# Hardening. On Linux a stack protector on functions with arrays or
# addresses of locals; stack clash protection, which touches each page of
# a frame larger than one, so that no frame reaches past the guard page
# below the stack; control-flow protection, which marks the targets of
# indirect branches (IBT) and asks for a shadow stack (SHSTK); each where
# the compiler takes it. And the C library's checked functions where
# optimisation gives them the sizes, at level 3 (sizes known only at run
# time too) where the C library and the compiler have it, else 2: not
# under the sanitizers, which check more and clash with them, nor where the
# builder or the compiler already chose a level. Linux programs are
# position independent (see sortkeys_link_static too) and their
# relocations read-only once made.
# Windows programs keep ASLR and DEP, and have a stack protector of their
# own (see the MinGW branch).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_compile_options(sortkeys_build_flags INTERFACE -fstack-protector-strong)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fstack-clash-protection SORTKEYS_STACK_CLASH_PROTECTION)
  if(SORTKEYS_STACK_CLASH_PROTECTION)
    target_compile_options(sortkeys_build_flags INTERFACE -fstack-clash-protection)
  endif()
  check_cxx_compiler_flag(-fcf-protection SORTKEYS_CF_PROTECTION)
  if(SORTKEYS_CF_PROTECTION)
    target_compile_options(sortkeys_build_flags INTERFACE -fcf-protection)
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE
#error the builder's level stands
#endif
int main() { return 0; }" SORTKEYS_FORTIFY_UNSET)
  # glibc says which level it takes from this compiler (older ones warn at 3).
  set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles("#include <cstdio>
#if !defined __USE_FORTIFY_LEVEL || __USE_FORTIFY_LEVEL < 3
#error no level 3 here
#endif
int main() { return 0; }" SORTKEYS_FORTIFY_3)
  unset(CMAKE_REQUIRED_FLAGS)
  set(SORTKEYS_FORTIFY_LEVEL 2)
  if(SORTKEYS_FORTIFY_3)
    set(SORTKEYS_FORTIFY_LEVEL 3)
  endif()
  if(SORTKEYS_FORTIFY_UNSET AND NOT SORTKEYS_SANITIZED AND NOT SORTKEYS_FUZZ)
    target_compile_definitions(sortkeys_build_flags INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=${SORTKEYS_FORTIFY_LEVEL}>)
  endif()
  target_link_options(sortkeys_build_flags INTERFACE -Wl,-z,relro,-z,now)
elseif(MINGW)
  target_link_options(sortkeys_build_flags INTERFACE -Wl,--dynamicbase -Wl,--nxcompat)
  # The stack protector's guard and failure routine are the programs' own
  # (windows/stack_guard.cpp): libssp's guard would import ADVAPI32.dll,
  # and the programs import only KERNEL32.dll and msvcrt.dll. The flag is
  # for the compile only: at the link it would add libssp.
  target_compile_options(sortkeys_build_flags INTERFACE -fstack-protector-strong)
  add_library(sortkeys_stack_guard STATIC ${PROJECT_SOURCE_DIR}/windows/stack_guard.cpp)
  target_link_libraries(sortkeys_stack_guard PRIVATE sortkeys_build_flags)
  target_link_libraries(sortkeys_build_flags INTERFACE sortkeys_stack_guard)
endif()

# A program names only the shared libraries it calls: a single-threaded
# C++ program that throws nothing then loads the C library alone, which is
# most of the start-up of a small file. GCC on Debian and Ubuntu already
# links so; Clang and other distributions' GCC do not.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(sortkeys_build_flags INTERFACE -Wl,--as-needed)
endif()

# sortkeys_link_static: link `target`, a Linux program, with no shared
# library: a static PIE, so that it still loads at a random address.
# gold links no static PIE: the builder who asks for gold hears so at
# configure time.
function(sortkeys_link_static target)
  if("${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "(^| )-fuse-ld=gold( |$)")
    message(FATAL_ERROR "SORTKEYS_STATIC: gold cannot link a static PIE: "
                        "link with GNU ld, lld or mold, or turn SORTKEYS_STATIC off")
  endif()
  target_link_options(${target} PRIVATE -static-pie)
endfunction()
