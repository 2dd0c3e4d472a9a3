# The test program's command-line suite, the delivery archive's check and
# the manual page's.
sortkeys_add_test(linestep_cli ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/linestep_cli.py
  --program $<TARGET_FILE:linestep>
  --platform ${SORTKEYS_TEST_PLATFORM}
  ${SORTKEYS_TEST_EMULATOR})

# On Windows it also builds the programs a second time, from a copy of the
# sources, with this build's settings, to compare the bytes.
sortkeys_add_test(package_check ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/package_check.py
  --cpack ${CMAKE_CPACK_COMMAND}
  --build-dir ${CMAKE_BINARY_DIR}
  --version ${PROJECT_VERSION}
  --readme ${PROJECT_SOURCE_DIR}/README.md
  --manual ${PROJECT_SOURCE_DIR}/sortkeys/sortkeys.1
  --platform ${SORTKEYS_TEST_PLATFORM}
  ${SORTKEYS_TEST_EMULATOR}
  --cmake ${CMAKE_COMMAND}
  --source-dir ${PROJECT_SOURCE_DIR}
  --generator ${CMAKE_GENERATOR}
  "--toolchain-file=${CMAKE_TOOLCHAIN_FILE}"
  --setting CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  "--setting=CMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
  "--setting=CMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
  --built $<TARGET_FILE:sortkeys>
  --built $<TARGET_FILE:linestep>)

# The manual page, natively: man renders it, and it says what the README says.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(SORTKEYS_MAN man)
  if(SORTKEYS_MAN)
    sortkeys_add_test(manual_check ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/manual_check.py
      --page ${PROJECT_SOURCE_DIR}/sortkeys/sortkeys.1
      --readme ${PROJECT_SOURCE_DIR}/README.md)
  else()
    message("man not found: the manual page check is not run; install man-db for it")
  endif()
endif()
