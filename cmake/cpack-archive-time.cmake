# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the one time
# every archive entry carries, so that two builds of a commit give the same
# bytes, whenever they run. SOURCE_DATE_EPOCH when the builder sets it, else
# the commit's time: from git, or where git cannot tell it (no git, or
# sources that are no repository of their own, such as an unpacked source
# archive, or a clone git refuses to read, say for its owner) from the
# SOURCE_DATE_EPOCH file that the source archive carries; else a fixed
# time, with git's reason. CPack's archive writer reads SOURCE_DATE_EPOCH
# from this process's environment.
# cpack reads this for its source package too, which is refused.
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "cpack's source package would hold the source folder as it lies, build folders and all: "
                      "the dist target makes the source archive (cmake --build <build folder> --target dist)")
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  # 2026-01-01 00:00:00 UTC.
  set(sortkeys_archive_time 1767225600)
  set(sortkeys_time_origin "the fixed time (git was not found)")
  if(CPACK_SORTKEYS_GIT)
    execute_process(COMMAND "${CPACK_SORTKEYS_GIT}" -C "${CPACK_SORTKEYS_SOURCE_DIR}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE sortkeys_top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE sortkeys_failed ERROR_VARIABLE sortkeys_refusal)
    if(sortkeys_failed)
      # git's first line says why ("not a git repository", "dubious ownership").
      string(REGEX REPLACE "\n.*" "" sortkeys_refusal "${sortkeys_refusal}")
      string(REGEX REPLACE "^fatal: " "" sortkeys_refusal "${sortkeys_refusal}")
      set(sortkeys_time_origin "the fixed time (git: ${sortkeys_refusal})")
    endif()
    file(REAL_PATH "${CPACK_SORTKEYS_SOURCE_DIR}" sortkeys_source)
    if(NOT sortkeys_failed AND EXISTS "${sortkeys_top}")
      file(REAL_PATH "${sortkeys_top}" sortkeys_top)
    endif()
    # Only a repository whose top is the source folder: sources unpacked
    # into some other repository must not take its time.
    if(NOT sortkeys_failed AND NOT sortkeys_top STREQUAL sortkeys_source)
      set(sortkeys_time_origin "the fixed time (the sources are inside the repository ${sortkeys_top})")
    endif()
    if(NOT sortkeys_failed AND sortkeys_top STREQUAL sortkeys_source)
      execute_process(COMMAND "${CPACK_SORTKEYS_GIT}" -C "${CPACK_SORTKEYS_SOURCE_DIR}" log -1 --format=%ct
                      OUTPUT_VARIABLE sortkeys_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE sortkeys_failed ERROR_QUIET)
      set(sortkeys_time_origin "the fixed time (git log gave no commit time)")
      if(NOT sortkeys_failed AND sortkeys_commit_time MATCHES "^[0-9]+$")
        set(sortkeys_archive_time ${sortkeys_commit_time})
        set(sortkeys_time_origin "the commit's time")
      endif()
    endif()
  endif()
  set(sortkeys_time_file "${CPACK_SORTKEYS_SOURCE_DIR}/SOURCE_DATE_EPOCH")
  if(NOT sortkeys_time_origin STREQUAL "the commit's time" AND EXISTS "${sortkeys_time_file}")
    file(STRINGS "${sortkeys_time_file}" sortkeys_file_time LIMIT_COUNT 1)
    if(sortkeys_file_time MATCHES "^[0-9]+$")
      set(sortkeys_archive_time ${sortkeys_file_time})
      set(sortkeys_time_origin "the commit's time, from the source archive's SOURCE_DATE_EPOCH file")
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${sortkeys_archive_time})
  message(STATUS "Archive entries carry ${sortkeys_time_origin}: SOURCE_DATE_EPOCH=${sortkeys_archive_time}")
endif()
