# Delivery: sortkeys and test in one archive, a zip for 32-bit Windows and a
# .tar.gz for Linux, made with `cpack` in the build folder.
include(GNUInstallDirs)
# The documents' folder is named after the package, not after project(),
# unless the builder names one. Not as a cache default: CMake would make a
# relative folder given with -D absolute, under the folder it ran in.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/sortkeys)
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()
# The folders the install step makes get these modes whatever the
# builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Windows layout (SORTKEYS_WINDOWS_LAYOUT, see CMakeLists.txt): the
# zip's one flat folder, or GNU folders under the prefix, as for a
# MinGW-w64 sysroot, where files at its top would collide with other
# packages'. The zip always carries the licence.
set(SORTKEYS_ZIP_LAYOUT OFF)
if(WIN32 AND SORTKEYS_WINDOWS_LAYOUT STREQUAL "zip")
  set(SORTKEYS_ZIP_LAYOUT ON)
endif()

if(SORTKEYS_ZIP_LAYOUT)
  set(SORTKEYS_TEST_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  set(SORTKEYS_WINDOWS_DOCUMENTS .)
  set(CPACK_GENERATOR ZIP)
elseif(WIN32)
  set(SORTKEYS_TEST_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/sortkeys)
  set(SORTKEYS_WINDOWS_DOCUMENTS ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR ZIP)
else()
  # A program called test on the PATH would shadow the shell's test utility.
  set(SORTKEYS_TEST_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/sortkeys)
  set(CPACK_GENERATOR TGZ)
endif()

# sortkeys_crlf_copy: `source`, a text file, as `destination` with CR LF
# line ends, byte for byte otherwise (configure_file would expand @names@).
function(sortkeys_crlf_copy source destination)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()

# sortkeys_install_program: install the program of `target` into
# `destination`, stripped when stripping is asked for. The file, not the
# target: test's output name carries a folder (see linestep/), which
# install(TARGETS) would keep in the path it strips. GNU strip stamps a
# Windows program with the time it ran unless SOURCE_DATE_EPOCH names one;
# the link left the stamp at 0, and so does the strip. A strip that fails
# fails the install. An absolute destination is not under the prefix.
function(sortkeys_install_program target destination)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${destination})
  set(installed ${destination}/$<TARGET_FILE_NAME:${target}>)
  if(NOT IS_ABSOLUTE ${destination})
    set(installed \${CMAKE_INSTALL_PREFIX}/${installed})
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0 \"${CMAKE_STRIP}\"
        \"\$ENV{DESTDIR}${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

sortkeys_install_program(sortkeys ${CMAKE_INSTALL_BINDIR})
sortkeys_install_program(linestep ${SORTKEYS_TEST_PROGRAM_DIR})
if(WIN32)
  # The zip's reader uses Windows, not this repository: a text of its own
  # and the sample its examples sort, with the line ends Notepad and other
  # Windows tools expect.
  configure_file(${PROJECT_SOURCE_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  sortkeys_crlf_copy(${PROJECT_SOURCE_DIR}/examples/keywords.txt ${PROJECT_BINARY_DIR}/windows/keywords.txt)
  sortkeys_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/windows/LICENSE.txt)
  install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/keywords.txt
          DESTINATION ${SORTKEYS_WINDOWS_DOCUMENTS})
  if(SORTKEYS_ZIP_LAYOUT OR SORTKEYS_INSTALL_LICENSE)
    install(FILES ${PROJECT_BINARY_DIR}/windows/LICENSE.txt DESTINATION ${SORTKEYS_WINDOWS_DOCUMENTS})
  endif()
  # What each release holds, beside the README.
  sortkeys_crlf_copy(${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_BINARY_DIR}/windows/NEWS.txt)
  install(FILES ${PROJECT_BINARY_DIR}/windows/NEWS.txt DESTINATION ${SORTKEYS_WINDOWS_DOCUMENTS})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(SORTKEYS_INSTALL_LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
  # The sample the README's examples sort.
  install(FILES ${PROJECT_SOURCE_DIR}/examples/keywords.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES ${SORTKEYS_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME sortkeys)
# What ships is stripped, and a SHA-256 file beside each archive lets a
# user check the one they downloaded.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A keywords-file sorter and a line-stepping console program")
# Two builds of a commit give the same archive bytes: cpack-archive-time.cmake
# fixes the entries' time (from the commit), normalize_archive.py the rest.
find_package(Git QUIET)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT Python3_Interpreter_FOUND)
  message("Python 3 not found: the archives' entry order, owners and modes are the builder's; install python3 for archives that rebuild to the same bytes")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/third-party-notices.cmake)
set(CPACK_SORTKEYS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_SORTKEYS_GIT "${GIT_EXECUTABLE}")
set(CPACK_SORTKEYS_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_SORTKEYS_NORMALIZER ${PROJECT_SOURCE_DIR}/cmake/normalize_archive.py)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-archive-time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-normalize-archive.cmake)
include(CPack)

# The source archive: `cmake --build <folder> --target dist` makes
# sortkeys-VERSION.tar.gz in the build folder from the commit checked out
# (cpack's own source package, package_source, would pack the source folder
# as it lies, build folders and all, and refuses).
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DNAME=sortkeys-${PROJECT_VERSION}
          -DOUTPUT_DIR=${PROJECT_BINARY_DIR} "-DGIT=${GIT_EXECUTABLE}" -P ${PROJECT_SOURCE_DIR}/cmake/source-archive.cmake
  COMMENT "Making the source archive"
  VERBATIM)
