# Runs quorble-sim on SCRIPT and compares standard output with EXPECTED and standard error with EXPECTED_ERRORS.
execute_process(
  COMMAND ${SIM}
  INPUT_FILE ${SCRIPT}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
file(READ ${EXPECTED_ERRORS} expected_errors)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output differs.\n--- expected\n${expected}--- got\n${out}")
endif()
if(NOT err STREQUAL expected_errors)
  message(FATAL_ERROR "standard error differs.\n--- expected\n${expected_errors}--- got\n${err}")
endif()
# The script holds refused lines, so the simulator must report them in its status.
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1")
endif()
