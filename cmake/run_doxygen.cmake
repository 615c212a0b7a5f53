# Runs Doxygen and fails with its warnings listed: an undocumented public declaration, a
# broken reference. cmake -DDOXYGEN=exe -DDOXYFILE=file -DOUT=dir -P run_doxygen.cmake
if(NOT DOXYGEN OR NOT EXISTS "${DOXYGEN}")
  # The test counts this message as skipped (SKIP_REGULAR_EXPRESSION).
  message("SKIP: Doxygen is not installed (Debian package doxygen, scripts/install-deps.sh); the API reference is not checked")
  return()
endif()
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/warnings.log)
execute_process(COMMAND ${DOXYGEN} ${DOXYFILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(warnings "")
if(EXISTS ${OUT}/warnings.log)
  file(READ ${OUT}/warnings.log warnings)
endif()
if(NOT rc STREQUAL "0" OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "API reference: Doxygen failed (${rc}); every public declaration needs a summary comment:\n${warnings}${err}")
endif()
