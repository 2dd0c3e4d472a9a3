# Both programs' main behaviour, with CMake alone, so that a build without
# Python and GoogleTest still tests them:
#   cmake -DSORTKEYS=PATH -DLINESTEP=PATH [-DEMULATOR=COMMAND] -DWORK=FOLDER
#         -P programs_basic.cmake
# sortkeys sorts a small keywords file by byte value, dropping its comment
# and empty lines, and answers a missing argument with its usage and status
# 1; test prints its four lines. Line ends are LF or CR LF alike: CMake
# reads a program's output so (the command-line suites check them).
cmake_minimum_required(VERSION 3.25)

set(failures 0)
# expect(WHAT STATUS PATTERN COMMAND...): COMMAND, run under the emulator
# with standard input empty, must end with STATUS and print what PATTERN
# matches whole.
function(expect what status pattern)
  execute_process(COMMAND ${EMULATOR} ${ARGN} INPUT_FILE ${WORK}/empty OUTPUT_VARIABLE output
                  RESULT_VARIABLE got ERROR_VARIABLE errors)
  string(REPLACE "\r\n" "\n" lines "${output}")
  if(NOT got STREQUAL status OR NOT lines MATCHES "^${pattern}$")
    message("FAIL ${what}: status ${got}, expected ${status}; output:\n${output}\nstandard error:\n${errors}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/empty "")
file(WRITE ${WORK}/keys.txt "# fruit\nbanana\n\nZebra\napple\n apple\napple\n")

expect("sortkeys sorts by byte value, dropping comment and empty lines" 0 " apple\nZebra\napple\napple\nbanana\n"
       ${SORTKEYS} ${WORK}/keys.txt)
expect("sortkeys without an argument prints its usage, status 1" 1
       "Usage: [^\n]*sortkeys[^\n]* filename \\[ > out_file \\]\nwhere filename is the name of the keywords file to sort\n"
       ${SORTKEYS})
expect("test prints its four lines" 0 "line 1\nline 2 sdgfd\n line 3\nline 32543654262\n" ${LINESTEP})

if(failures)
  message(FATAL_ERROR "programs_basic: ${failures} of 3 cases failed")
endif()
message("programs_basic: 3 cases passed")
