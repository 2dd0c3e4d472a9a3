# Windows programs carry version information and an application manifest,
# compiled from cmake/program.rc.in by the toolchain's resource compiler.
if(WIN32)
  enable_language(RC)
  # windres runs the preprocessor through the shell and leaves an & in an
  # include folder unquoted (a checkout in "/tmp/B & C" broke the build).
  # The resources include nothing of ours: no include folders for them.
  if(CMAKE_RC_COMPILER MATCHES "windres")
    set(CMAKE_RC_COMPILE_OBJECT "<CMAKE_RC_COMPILER> -O coff <DEFINES> <FLAGS> <SOURCE> <OBJECT>")
  endif()
  # The copyright line of the licence, so that it is written in one place.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE SORTKEYS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
endif()

# sortkeys_windows_resources: give `target`, shipped as `name`.exe, its
# resources; nothing elsewhere.
function(sortkeys_windows_resources target name description)
  if(NOT WIN32)
    return()
  endif()
  set(SORTKEYS_RC_NAME ${name})
  set(SORTKEYS_RC_FILE_NAME ${name}.exe)
  set(SORTKEYS_RC_DESCRIPTION ${description})
  set(SORTKEYS_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/program.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # The resource compiler reads the manifest, but no generator learns that
  # from it: a changed manifest must still rebuild the resources.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS ${SORTKEYS_RC_MANIFEST})
endfunction()
