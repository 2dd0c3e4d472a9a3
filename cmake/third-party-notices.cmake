# The third-party notice each archive carries: the libraries the link put
# into the programs, read from the linker's maps (see sortkeys/ and
# linestep/), with their licences and versions. Written when the programs
# are linked, by third_party_notices.py.
if(NOT Python3_Interpreter_FOUND)
  message("Python 3 not found: the archive carries no third-party notice; install python3 for it")
  return()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(sortkeys_compiler GCC)
else()
  set(sortkeys_compiler ${CMAKE_CXX_COMPILER_ID})
endif()
if(WIN32)
  set(sortkeys_notice ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
  set(sortkeys_notice_options --platform windows --crlf --title "Third-party software in sortkeys ${PROJECT_VERSION} for 32-bit Windows")
  set(sortkeys_notice_folder .)
else()
  set(sortkeys_notice ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES)
  set(sortkeys_notice_options --platform linux --title "Third-party software in sortkeys ${PROJECT_VERSION} for Linux")
  set(sortkeys_notice_folder ${CMAKE_INSTALL_DOCDIR})
endif()
add_custom_command(OUTPUT ${sortkeys_notice}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/third_party_notices.py
          --program $<TARGET_FILE_NAME:sortkeys>=$<TARGET_FILE:sortkeys>.map
          --program $<TARGET_FILE_NAME:linestep>=$<TARGET_FILE:linestep>.map
          --build-dir ${PROJECT_BINARY_DIR} ${sortkeys_notice_options}
          --compiler ${sortkeys_compiler} --compiler-program ${CMAKE_CXX_COMPILER}
          --output ${sortkeys_notice}
  DEPENDS sortkeys linestep ${PROJECT_SOURCE_DIR}/cmake/third_party_notices.py
  COMMENT "Writing the third-party notice from the linker's maps"
  VERBATIM)
add_custom_target(sortkeys_third_party_notices ALL DEPENDS ${sortkeys_notice})
install(FILES ${sortkeys_notice} DESTINATION ${sortkeys_notice_folder})
