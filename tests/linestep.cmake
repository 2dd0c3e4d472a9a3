# The test program's command-line suite.
set(SORTKEYS_TEST_LINESTEP_CLOSE_FAIL)
if(SORTKEYS_TEST_CLOSE_FAIL)
  set(SORTKEYS_TEST_LINESTEP_CLOSE_FAIL ${SORTKEYS_TEST_CLOSE_FAIL} --shared-program $<TARGET_FILE:linestep_shared>)
endif()
sortkeys_add_test(linestep_cli ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/linestep_cli.py
  --program $<TARGET_FILE:linestep>
  --platform ${SORTKEYS_TEST_PLATFORM}
  ${SORTKEYS_TEST_EMULATOR}
  ${SORTKEYS_TEST_SANITIZED}
  ${SORTKEYS_TEST_LINESTEP_CLOSE_FAIL})
