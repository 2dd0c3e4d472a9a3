# The test program's command-line suite and the delivery archive's check.
sortkeys_add_test(linestep_cli ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/linestep_cli.py
  --program $<TARGET_FILE:linestep>
  --platform ${SORTKEYS_TEST_PLATFORM}
  ${SORTKEYS_TEST_EMULATOR})

sortkeys_add_test(package_check ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/package_check.py
  --cpack ${CMAKE_CPACK_COMMAND}
  --build-dir ${CMAKE_BINARY_DIR}
  --version ${PROJECT_VERSION}
  --readme ${PROJECT_SOURCE_DIR}/README.md
  --platform ${SORTKEYS_TEST_PLATFORM}
  ${SORTKEYS_TEST_EMULATOR})
