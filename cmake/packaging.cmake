# Delivery: sortkeys and test in one archive, a zip for 32-bit Windows and a
# .tar.gz for Linux, made with `cpack` in the build folder.
include(GNUInstallDirs)

if(WIN32)
  set(SORTKEYS_TEST_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  set(SORTKEYS_README_DIR .)
  set(CPACK_GENERATOR ZIP)
else()
  # A program called test on the PATH would shadow the shell's test utility.
  set(SORTKEYS_TEST_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/sortkeys)
  set(SORTKEYS_README_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/sortkeys)
  set(CPACK_GENERATOR TGZ)
endif()

if(WIN32)
  # GNU strip stamps a Windows program with the time it ran, unless
  # SOURCE_DATE_EPOCH names one; the link left the stamp at 0, so it stays 0.
  install(CODE "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} 0)\nendif()")
endif()
install(TARGETS sortkeys RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The file, not the target: the target's output name carries a folder (see
# linestep/), which install(TARGETS) would keep in the path it strips, so
# the installed file is stripped here.
install(PROGRAMS $<TARGET_FILE:linestep> DESTINATION ${SORTKEYS_TEST_PROGRAM_DIR})
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SORTKEYS_TEST_PROGRAM_DIR}/test${CMAKE_EXECUTABLE_SUFFIX}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${SORTKEYS_README_DIR})
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/sortkeys/sortkeys.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME sortkeys)
# What ships is stripped, and a SHA-256 file beside each archive lets a
# user check the one they downloaded.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A keywords-file sorter and a line-stepping console program")
include(CPack)
