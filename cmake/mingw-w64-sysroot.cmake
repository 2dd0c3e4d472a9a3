# sortkeys_mingw_sysroot(COMPILER OUT): the MinGW-w64 sysroot, the folder
# whose lib/ holds the runtime (libmingw32.a), as COMPILER (a MinGW-w64
# g++) finds it: /usr/i686-w64-mingw32 on Debian and Arch,
# /usr/i686-w64-mingw32/sys-root/mingw on Fedora.
function(sortkeys_mingw_sysroot compiler out)
  execute_process(COMMAND ${compiler} -print-file-name=libmingw32.a OUTPUT_VARIABLE runtime
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_ABSOLUTE "${runtime}" OR NOT EXISTS "${runtime}")
    message(FATAL_ERROR "${compiler} finds no MinGW-w64 runtime (libmingw32.a): install the MinGW-w64 runtime")
  endif()
  file(REAL_PATH "${runtime}" runtime)
  get_filename_component(lib "${runtime}" DIRECTORY)
  get_filename_component(root "${lib}" DIRECTORY)
  set(${out} "${root}" PARENT_SCOPE)
endfunction()
