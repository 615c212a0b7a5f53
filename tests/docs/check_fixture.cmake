# Runs the reference's Doxygen settings on one fixture header and checks that it fails
# exactly when expected, naming the undocumented declaration.
#   cmake -DDOXYGEN=exe -DDOXYFILE=the project's Doxyfile -DNAMESPACES=namespaces.dox -DFIXTURE=header -DWORK=dir
#         -DEXPECT=pass|<name that must be reported> -P check_fixture.cmake
if(NOT DOXYGEN OR NOT EXISTS "${DOXYGEN}")
  # The test counts this message as skipped (SKIP_REGULAR_EXPRESSION).
  message("SKIP: Doxygen is not installed (Debian package doxygen, scripts/install-deps.sh); not checked")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/Doxyfile "@INCLUDE = ${DOXYFILE}
INPUT = ${FIXTURE} ${NAMESPACES}
USE_MDFILE_AS_MAINPAGE =
OUTPUT_DIRECTORY = ${WORK}
WARN_LOGFILE = ${WORK}/warnings.log
")
execute_process(COMMAND ${DOXYGEN} ${WORK}/Doxyfile RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(warnings "")
if(EXISTS ${WORK}/warnings.log)
  file(READ ${WORK}/warnings.log warnings)
endif()
if(EXPECT STREQUAL "pass")
  if(NOT rc STREQUAL "0" OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${FIXTURE} should pass the reference check:\n${warnings}${err}")
  endif()
else()
  if(rc STREQUAL "0")
    message(FATAL_ERROR "${FIXTURE} passed the reference check; it should report ${EXPECT}")
  endif()
  if(NOT warnings MATCHES "${EXPECT}")
    message(FATAL_ERROR "${FIXTURE} failed, but without naming ${EXPECT}:\n${warnings}${err}")
  endif()
  # Doxygen may report a declaration once per list it is in; count each line once.
  string(REGEX MATCHALL "[^\n]*is not documented" reported "${warnings}")
  list(REMOVE_DUPLICATES reported)
  list(LENGTH reported count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${FIXTURE}: ${count} declarations reported, only ${EXPECT} is undocumented:\n${warnings}")
  endif()
endif()
