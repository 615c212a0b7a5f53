# Runs an example program headless with its script in a fresh working directory and checks
# that it ends with 0, says nothing on standard error (every failed expectation of the
# script is written there) and prints exactly what the .expected file holds.
#   cmake -DPROGRAM=path -DSCRIPT=file -DEXPECTED=file -DWORK_DIR=dir -P run_example.cmake
# Also included by the install test, which calls run_example() for its own builds.

function(run_example program script expected work_dir)
  file(REMOVE_RECURSE ${work_dir})
  file(MAKE_DIRECTORY ${work_dir})
  execute_process(COMMAND ${program} --backend headless --script ${script}
                  WORKING_DIRECTORY ${work_dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 120)
  get_filename_component(name ${program} NAME)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${name} ended with ${rc}\n--- stdout\n${out}--- stderr\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${name} wrote to standard error:\n${err}")
  endif()
  file(READ ${expected} want)
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "${name} printed\n${out}--- instead of\n${want}")
  endif()
  message(STATUS "${name}: ran its script and printed what was expected")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(var PROGRAM SCRIPT EXPECTED WORK_DIR)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "run_example.cmake needs -D${var}=...")
    endif()
  endforeach()
  run_example(${PROGRAM} ${SCRIPT} ${EXPECTED} ${WORK_DIR})
endif()
