# Writes the third-party notice of the delivery archive from the linker's
# maps of the programs (see third-party-notices.cmake, which runs it):
#   cmake -DPROGRAMS=NAME=MAP;... -DBUILD_DIR=DIR -DPLATFORM=linux|windows
#         -DTITLE=TEXT -DCOMPILER=GCC|Clang -DCOMPILER_PROGRAM=PATH
#         [-DCRLF=ON] -DOUTPUT=FILE -P write-third-party-notices.cmake
#
# A GNU ld map (-Map) lists each archive member the link took and each
# object file it loaded. Those of the toolchain are put into the programs;
# each is named in the notice under the library it belongs to, with that
# library's licence and, where dpkg knows the file, the Debian package it
# came from and its version. The build's own objects are not named: those
# in the build folder, and those the compiler makes in a temporary folder
# while it links with link-time optimisation. A file of no known library
# stops the build: a notice that leaves a library out would be wrong. The
# text holds no date and no path, so two builds of a commit write the same
# bytes. It needs only CMake, so every build carries the same files.
cmake_minimum_required(VERSION 3.25)

# Objects GCC (ccXXXXXX.ltrans0.ltrans.o, ccXXXXXX.debug.temp.o) and LLVM's
# linker plugin (lto-llvm-XXXXXX.o) compile from the build's own code at
# link time.
set(a "[A-Za-z0-9]")
set(compiler_temporary "^(cc${a}${a}${a}${a}${a}${a}\\.(ltrans[0-9]+\\.ltrans|debug\\.temp)\\.o|lto-llvm-${a}+\\.o)$")

# Each library, in the order they are tried: its name, the platform it is
# taken on, the names of its files, and its licence as the notice says it
# (lines of at most 78 characters). The MinGW-w64 runtime is every other
# file of the folder that holds libmingw32.a.
set(libraries glibc libgcc libstdcxx libssp sanitizers compiler_rt winpthreads mingw)
set(gcc_exception [[
  GPL-3.0-or-later WITH GCC-exception-3.1: the GNU General Public License,
  version 3 or later, with the GCC Runtime Library Exception 3.1, which lets a
  program compiled with GCC carry these parts under licences of its own
  choosing.
  Text: https://www.gnu.org/licenses/gpl-3.0.html
  Text: https://www.gnu.org/licenses/gcc-exception-3.1.html]])

set(glibc_name "glibc, the GNU C Library")
set(glibc_platform linux)
set(glibc_files "^(lib(c|c_nonshared|m|m-[0-9.]+|mvec|pthread|dl|rt|util|resolv)\\.a|[SgrM]?crt[1in]\\.o)$")
set(glibc_licence [[
  LGPL-2.1-or-later: the GNU Lesser General Public License, version 2.1 or
  later; some parts under other free licences that glibc's LICENSES file lists
  (its start files carry an exception that lets them be linked into any
  program).
  Text: https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html]])
# Said where the programs carry glibc itself (libc.a), not only its start files.
set(glibc_relinking [[
The programs are linked statically with glibc. The LGPL lets you relink them
with a modified glibc: the complete source of sortkeys and test is published
with this release, under the MIT licence, and builds with CMake against any
glibc (see the sources' README.md and docs/building.md).]])

set(libgcc_name "libgcc, GCC's low-level runtime")
set(libgcc_files "^(libgcc(_eh)?\\.a|crt(begin|end)[ST]?\\.o|crtfastmath\\.o)$")
set(libgcc_licence "${gcc_exception}")

set(libstdcxx_name "libstdc++, GCC's C++ library")
set(libstdcxx_files "^lib(std|sup)c\\+\\+\\.a$")
set(libstdcxx_licence "${gcc_exception}")

set(libssp_name "libssp, GCC's stack protector")
set(libssp_files "^libssp(_nonshared)?\\.a$")
set(libssp_licence "${gcc_exception}")

# Only a sanitized build (a test build, not one that ships) links these.
set(sanitizers_name "the sanitizer runtimes")
set(sanitizers_files "^(lib(a|ub|l|t|hwa)san(_preinit)?\\.(a|o)|lib(a|ub|l|t|hwa)san_.*\\.o)$")
set(sanitizers_licence [[
  The licences of GCC's libsanitizer, which comes from LLVM's compiler-rt
  (LICENSE.TXT in its source): permissive licences that ask for their notices
  to be kept.]])

# Clang's own runtimes: the sanitizers and libFuzzer of the fuzzing build.
set(compiler_rt_name "LLVM's compiler-rt runtimes")
set(compiler_rt_files "^libclang_rt\\.[A-Za-z0-9_.+-]+\\.a$")
set(compiler_rt_licence [[
  Apache-2.0 WITH LLVM-exception, with older parts under the University of
  Illinois/NCSA licence (LICENSE.TXT in LLVM's compiler-rt source): the
  exception lets a compiled program carry these parts without the Apache
  licence's notice conditions.
  Text: https://llvm.org/LICENSE.txt]])

set(winpthreads_name "winpthreads, MinGW-w64's POSIX threads")
set(winpthreads_platform windows)
set(winpthreads_files "^lib(win)?pthread\\.a$")
set(winpthreads_licence [[
  MIT and BSD-3-Clause (COPYING of winpthreads, part of the MinGW-w64 source):
  permissive licences that ask for the copyright notices to be kept.]])

set(mingw_name "the MinGW-w64 runtime and import libraries")
set(mingw_platform windows)
set(mingw_in_runtime_folder ON)
set(mingw_files ".")
set(mingw_licence [[
  The MinGW-w64 runtime licence (COPYING.MinGW-w64-runtime.txt in its source):
  most files are in the public domain; the others are under the Zope Public
  License 2.1 or MIT- and BSD-style licences, all of which let the runtime be
  linked into any program, keeping their copyright notices.]])

# linked_files(MAP OUT): the toolchain's files, by their real paths, that
# the map shows put into the program: archives a member was taken from, and
# object files loaded. Read without its headings, which GNU ld writes in
# the builder's language: every map the linkers write (GNU ld, gold, lld,
# mold) names each input by its path, an archive's member as
# ARCHIVE.a(MEMBER), and nothing else there is an absolute path that ends
# so. An archive named without a member (GNU ld's LOAD line) may have
# given nothing.
function(linked_files map out)
  # A path that begins the line or follows a blank (a relative one is the
  # build's own), up to a tab or parenthesis.
  set(path "[ \t](([A-Za-z]:)?/[^\t()]*)")
  file(STRINGS "${map}" lines ENCODING UTF-8 REGEX "/[^\t()]*\\.(a\\(|o([ \t:]|$)|obj([ \t:]|$))")
  set(files)
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "${path}\\.a\\(" members " ${line}")
    foreach(member IN LISTS members)
      string(REGEX REPLACE "^[ \t](.*)\\($" "\\1" member "${member}")
      list(APPEND files "${member}")
    endforeach()
    string(REGEX MATCHALL "${path}\\.o(bj)?([ \t:]|$)" objects " ${line}")
    foreach(object IN LISTS objects)
      string(REGEX REPLACE "^[ \t](.*[^ \t:])[ \t:]?$" "\\1" object "${object}")
      list(APPEND files "${object}")
    endforeach()
  endforeach()
  if(NOT files)
    message(FATAL_ERROR "${map}: names no archive member and no object file: not a linker's map")
  endif()
  # The build's own objects and libraries: inside it.
  file(REAL_PATH "${BUILD_DIR}" build)
  set(toolchain)
  foreach(name IN LISTS files)
    get_filename_component(base "${name}" NAME)
    if(base MATCHES "${compiler_temporary}")
      continue()
    endif()
    file(REAL_PATH "${name}" real)
    string(FIND "${real}" "${build}/" inside)
    if(NOT inside EQUAL 0)
      list(APPEND toolchain "${real}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES toolchain)
  set(${out} "${toolchain}" PARENT_SCOPE)
endfunction()

# debian_package(PATH OUT): "source-package source-version version" of the
# Debian package that holds the file, or nothing.
function(debian_package path out)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND dpkg -S "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET TIMEOUT 60)
  if(NOT failed EQUAL 0)
    return()
  endif()
  # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"; the first of several.
  string(FIND "${owner}" ": " end)
  string(SUBSTRING "${owner}" 0 ${end} package)
  string(REGEX REPLACE ",.*" "" package "${package}")
  string(STRIP "${package}" package)
  execute_process(COMMAND dpkg-query -W -f "\${source:Package} \${source:Version} \${Version}" "${package}"
                  OUTPUT_VARIABLE query RESULT_VARIABLE failed ERROR_QUIET TIMEOUT 60)
  string(REGEX MATCHALL "[^ \t\r\n]+" words "${query}")
  list(LENGTH words count)
  if(failed EQUAL 0 AND count EQUAL 3)
    list(JOIN words " " words)
    set(${out} "${words}" PARENT_SCOPE)
  endif()
endfunction()

# upstream(VERSION OUT): the upstream part of a Debian version: 2.36 of
# 2.36-9+deb12u4, 12.2.0 of 12.2.0-14+deb12u1+25.2+b1.
function(upstream version out)
  string(REGEX REPLACE "^[^:]*:" "" version "${version}")
  string(REGEX REPLACE "-.*" "" version "${version}")
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# The compiler's name and version, from its Debian package where dpkg knows it.
file(REAL_PATH "${COMPILER_PROGRAM}" compiler_path)
debian_package("${compiler_path}" package)
if(package)
  string(REPLACE " " ";" package "${package}")
  list(GET package 0 source)
  list(GET package 1 source_version)
  list(GET package 2 version)
  upstream("${version}" version)
  set(compiler "${COMPILER} ${version}\n(the Debian source package ${source}, version ${source_version})")
else()
  execute_process(COMMAND "${COMPILER_PROGRAM}" -dumpfullversion OUTPUT_VARIABLE version
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET TIMEOUT 60)
  if(version STREQUAL "")
    set(version "of unknown version")
  endif()
  set(compiler "${COMPILER} ${version}")
endif()

# Which program each file is linked into.
set(found)
set(mingw_folders)
foreach(program_map IN LISTS PROGRAMS)
  string(REGEX MATCH "^([^=]*)=(.*)$" program_map "${program_map}")
  set(program "${CMAKE_MATCH_1}")
  linked_files("${CMAKE_MATCH_2}" files)
  foreach(name IN LISTS files)
    list(APPEND found "${name}")
    set_property(GLOBAL APPEND PROPERTY "users ${name}" "${program}")
    get_filename_component(base "${name}" NAME)
    if(base STREQUAL "libmingw32.a")
      get_filename_component(folder "${name}" DIRECTORY)
      list(APPEND mingw_folders "${folder}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES found)

# Which library each file belongs to.
set(used)
foreach(name IN LISTS found)
  get_filename_component(base "${name}" NAME)
  get_filename_component(folder "${name}" DIRECTORY)
  get_property(users GLOBAL PROPERTY "users ${name}")
  set(library)
  foreach(candidate IN LISTS libraries)
    if((NOT ${candidate}_platform OR ${candidate}_platform STREQUAL PLATFORM) AND base MATCHES "${${candidate}_files}"
       AND (NOT ${candidate}_in_runtime_folder OR folder IN_LIST mingw_folders))
      set(library ${candidate})
      break()
    endif()
  endforeach()
  if(NOT library)
    list(SORT users)
    list(JOIN users " and " users)
    message(FATAL_ERROR "${base} is linked into ${users}, but no library is known for it: "
                        "add it to write-third-party-notices.cmake")
  endif()
  list(APPEND used ${library})
  set_property(GLOBAL PROPERTY "library ${${library}_name}" ${library})
  set_property(GLOBAL APPEND PROPERTY "files ${library}" "${base}")
  set_property(GLOBAL APPEND PROPERTY "users ${library}" "${users}")
  debian_package("${name}" package)
  if(package)
    set_property(GLOBAL APPEND PROPERTY "packages ${library}" "${package}")
  endif()
endforeach()

# sorted_property(NAME OUT): the distinct values of a global property, sorted.
function(sorted_property name out)
  get_property(values GLOBAL PROPERTY "${name}")
  list(REMOVE_DUPLICATES values)
  list(SORT values)
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

# The licence as the archive names it, beside the notice: the zip's texts
# end in .txt for Notepad.
if(PLATFORM STREQUAL windows)
  set(licence_file LICENSE.txt)
else()
  set(licence_file LICENSE)
endif()
string(LENGTH "${TITLE}" length)
string(REPEAT "=" ${length} rule)
set(text "${TITLE}\n${rule}\n
sortkeys and test are the sortkeys authors' work, under the MIT licence (see
${licence_file}). The link puts parts of the libraries below into them, found
in the linker's map; each library keeps its own licence.

Compiler: ${compiler}.\n")
set(names)
foreach(library IN LISTS used)
  list(APPEND names "${${library}_name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
foreach(name IN LISTS names)
  get_property(library GLOBAL PROPERTY "library ${name}")
  sorted_property("users ${library}" users)
  sorted_property("files ${library}" files)
  sorted_property("packages ${library}" packages)
  set(versions)
  set(sources)
  foreach(package IN LISTS packages)
    string(REPLACE " " ";" package "${package}")
    list(GET package 0 source)
    list(GET package 1 source_version)
    list(GET package 2 version)
    upstream("${version}" version)
    list(APPEND versions "${version}")
    list(APPEND sources "${source} ${source_version}")
  endforeach()
  list(REMOVE_DUPLICATES versions)
  list(SORT versions)
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  set(heading "${name}")
  if(versions)
    list(JOIN versions ", " versions)
    string(APPEND heading " ${versions}")
  endif()
  string(LENGTH "${heading}" length)
  string(REPEAT "-" ${length} rule)
  list(JOIN users ", " user_list)
  list(JOIN files ", " file_list)
  string(APPEND text "\n${heading}\n${rule}\nIn: ${user_list}\nFiles linked: ${file_list}\n")
  foreach(source IN LISTS sources)
    string(REPLACE " " ";" source "${source}")
    list(GET source 0 package)
    list(GET source 1 version)
    string(APPEND text "Source: the Debian source package ${package}, version ${version}\n"
                       "(apt-get source ${package}=${version}, or snapshot.debian.org)\n")
  endforeach()
  string(APPEND text "Licence:\n${${library}_licence}\n")
  if("libc.a" IN_LIST files AND PLATFORM STREQUAL linux)
    string(APPEND text "\n${glibc_relinking}\n")
  endif()
endforeach()
if(CRLF)
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE "${OUTPUT}" "${text}")
