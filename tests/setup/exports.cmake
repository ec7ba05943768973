# Checks that LIBRARY's dynamic symbol table defines exactly the installer's four hooks (run with cmake -P).
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${table}")
list(TRANSFORM names STRIP)
list(SORT names)
set(expected Install_Exit Install_Init Uninstall_Exit Uninstall_Init)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "the setup library exports '${names}', not '${expected}'")
endif()
