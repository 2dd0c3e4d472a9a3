# The test program's command-line suite.
sortkeys_add_test(linestep_cli ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/linestep_cli.py
  --program $<TARGET_FILE:linestep>
  --platform ${SORTKEYS_TEST_PLATFORM}
  ${SORTKEYS_TEST_EMULATOR})
