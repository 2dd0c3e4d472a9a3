# The third-party notice each archive carries: the libraries the link put
# into the programs, read from the linker's maps (see sortkeys/ and
# linestep/), with their licences and versions. Written when the programs
# are linked, by write-third-party-notices.cmake: CMake alone, so that every
# build carries it, whatever else is installed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(sortkeys_compiler GCC)
else()
  set(sortkeys_compiler ${CMAKE_CXX_COMPILER_ID})
endif()
if(WIN32)
  set(sortkeys_notice ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
  set(sortkeys_notice_options -DPLATFORM=windows -DCRLF=ON "-DTITLE=Third-party software in sortkeys ${PROJECT_VERSION} for 32-bit Windows")
  set(sortkeys_notice_folder ${SORTKEYS_WINDOWS_DOCUMENTS})
else()
  set(sortkeys_notice ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES)
  set(sortkeys_notice_options -DPLATFORM=linux "-DTITLE=Third-party software in sortkeys ${PROJECT_VERSION} for Linux")
  set(sortkeys_notice_folder ${CMAKE_INSTALL_DOCDIR})
endif()
set(sortkeys_notice_script ${PROJECT_SOURCE_DIR}/cmake/write-third-party-notices.cmake)
add_custom_command(OUTPUT ${sortkeys_notice}
  COMMAND ${CMAKE_COMMAND}
          "-DPROGRAMS=$<TARGET_FILE_NAME:sortkeys>=$<TARGET_FILE:sortkeys>.map$<SEMICOLON>$<TARGET_FILE_NAME:linestep>=$<TARGET_FILE:linestep>.map"
          -DBUILD_DIR=${PROJECT_BINARY_DIR} ${sortkeys_notice_options}
          -DCOMPILER=${sortkeys_compiler} -DCOMPILER_PROGRAM=${CMAKE_CXX_COMPILER}
          -DOUTPUT=${sortkeys_notice} -P ${sortkeys_notice_script}
  DEPENDS sortkeys linestep ${sortkeys_notice_script}
  COMMENT "Writing the third-party notice from the linker's maps"
  VERBATIM)
add_custom_target(sortkeys_third_party_notices ALL DEPENDS ${sortkeys_notice})
install(FILES ${sortkeys_notice} DESTINATION ${sortkeys_notice_folder})
