# Makes the source archive, NAME.tar.gz and its SHA-256 file, from the
# commit checked out in a git clone (the dist target in packaging.cmake
# runs it):
#   cmake -DSOURCE_DIR=DIR -DNAME=sortkeys-VERSION -DOUTPUT_DIR=DIR -DGIT=PATH
#         -P source-archive.cmake
#
# git archive writes the commit's files, each with the commit's time, under
# one top folder NAME/, with no build folder and no .git, and without what
# .gitattributes marks export-ignore, which only the repository needs: the same bytes
# from any clone of the commit, in any folder, for a given git. The
# archive also carries SOURCE_DATE_EPOCH, a file holding the commit's time,
# which cpack-archive-time.cmake takes where git cannot tell it, so that
# the binary archives built from the unpacked sources match a clone's.
# git reads neither the user's nor the system's configuration, which could
# change what it writes (core.autocrlf, tar.umask, a tar.gz filter); its
# entries get modes 0644 and 0755, as the binary archives' do.
cmake_minimum_required(VERSION 3.25)

foreach(name IN ITEMS GIT_CONFIG GIT_CONFIG_COUNT GIT_CONFIG_PARAMETERS GIT_CONFIG_SYSTEM)
  unset(ENV{${name}})
endforeach()
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(ENV{GIT_CONFIG_NOSYSTEM} 1)

if(NOT GIT)
  message(FATAL_ERROR "The source archive is made with git, which was not found")
endif()
# git_output(OUT ARGUMENT...): what git prints, run in the source folder;
# a refusal stops the script with git's reason.
function(git_output out)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE error
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "The source archive is made from a git clone of the sources: git ${command}: ${error}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# Only a clone whose top is the source folder: sources inside another
# repository are not the commit's.
git_output(top rev-parse --show-toplevel)
file(REAL_PATH "${top}" top)
file(REAL_PATH "${SOURCE_DIR}" source)
if(NOT top STREQUAL source)
  message(FATAL_ERROR "The source archive is made from a git clone of the sources: ${SOURCE_DIR} lies inside "
                      "the repository ${top}")
endif()
git_output(commit_time log -1 --format=%ct HEAD)
git_output(changes status --porcelain --untracked-files=no)
if(changes)
  message(WARNING "Uncommitted changes are not in the source archive: it holds the commit checked out")
endif()

cmake_path(ABSOLUTE_PATH OUTPUT_DIR)
set(archive "${OUTPUT_DIR}/${NAME}.tar.gz")
set(scratch "${OUTPUT_DIR}/${NAME}.tar.gz.files")
file(REMOVE_RECURSE "${scratch}")
file(WRITE "${scratch}/SOURCE_DATE_EPOCH" "${commit_time}\n")
git_output(ignored -c tar.umask=0022 archive --format=tar.gz "--prefix=${NAME}/" "--add-file=${scratch}/SOURCE_DATE_EPOCH"
           "--output=${archive}" HEAD)
file(REMOVE_RECURSE "${scratch}")
file(SHA256 "${archive}" digest)
file(WRITE "${archive}.sha256" "${digest}  ${NAME}.tar.gz\n")
message(STATUS "Source archive ${archive}, entries with the commit's time: SOURCE_DATE_EPOCH=${commit_time}")
