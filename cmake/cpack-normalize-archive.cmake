# Run by cpack after it made the archive, before it copies it out and
# writes its checksum (CPACK_POST_BUILD_SCRIPTS): normalize_archive.py
# rewrites it with a fixed entry order, owner and modes, which CPack's own
# settings cannot fix. Without Python the archive stays as CPack made it.
if(NOT CPACK_SORTKEYS_PYTHON)
  message(WARNING "Python 3 was not found when configuring: the archive's entry order, owners and modes "
                  "are the builder's, so its bytes may differ from another build's")
  return()
endif()
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  # Another generator asked for on cpack's command line (cpack -G TXZ) is left as it is made.
  if(NOT archive MATCHES "\\.(zip|tar\\.gz)$")
    message(WARNING "${archive}: only a .zip or a .tar.gz is rewritten to rebuild to the same bytes")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_SORTKEYS_PYTHON}" "${CPACK_SORTKEYS_NORMALIZER}"
                          "${archive}" --mtime "$ENV{SOURCE_DATE_EPOCH}"
                  RESULT_VARIABLE failed)
  if(failed)
    # cpack goes on after a failed script: it copies the archive out and
    # writes its checksum. With the archive gone it has nothing to copy, and
    # stops; an archive and checksum of an earlier run must not stay either.
    get_filename_component(name "${archive}" NAME)
    file(REMOVE "${archive}" "${CPACK_PACKAGE_DIRECTORY}/${name}" "${CPACK_PACKAGE_DIRECTORY}/${name}.sha256")
    message(FATAL_ERROR "${name} could not be normalized (${failed}): no archive is made")
  endif()
endforeach()
