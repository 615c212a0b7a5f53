# Installs the build into WORK/prefix and uses it as a user on another project would.
include(${SOURCE_DIR}/tests/examples/run_example.cmake)

string(REPLACE " " ";" EXAMPLES "${EXAMPLES}")
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The public headers are there, the implementation's are not.
foreach(header core/value.h editfield/xbpget.h controller/get_controller.h program/program.h db/db.h)
  if(NOT EXISTS ${prefix}/include/quorvel/${header})
    message(FATAL_ERROR "public header ${header} was not installed")
  endif()
endforeach()
foreach(header db/dbf.h render/painter.h core/callstack.h backend/sdl/sdl_backend.h app/application.h)
  if(EXISTS ${prefix}/include/quorvel/${header})
    message(FATAL_ERROR "internal header ${header} was installed")
  endif()
endforeach()

# Configures a project of the user's; the same compiler and cache as the build.
set(configure_flags -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(LAUNCHER)
  list(APPEND configure_flags -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()

# Every installed header compiles on its own terms: nothing it includes was left out.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/quorvel/*.h)
set(all "")
foreach(header IN LISTS headers)
  string(APPEND all "#include <${header}>\n")
endforeach()
file(WRITE ${WORK}/headers/all_headers.cpp "${all}int main() { return 0; }\n")
file(WRITE ${WORK}/headers/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(all_headers LANGUAGES CXX)
find_package(Quorvel ${VERSION} CONFIG REQUIRED)
add_executable(all_headers all_headers.cpp)
target_compile_options(all_headers PRIVATE -Wall -Wextra -Werror)
target_link_libraries(all_headers PRIVATE Quorvel::Quorvel)
")
run("configure a project including every header" ${CMAKE_COMMAND} -S ${WORK}/headers -B ${WORK}/headers/build ${configure_flags})
run("build a project including every header" ${CMAKE_COMMAND} --build ${WORK}/headers/build -j2)

# A version the package is not compatible with is refused, naming the version found.
foreach(requested 99 0.2 0.0.9)
  set(dir ${WORK}/version_${requested})
  file(WRITE ${dir}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(wrong_version LANGUAGES CXX)
find_package(Quorvel ${requested} CONFIG REQUIRED)
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build ${configure_flags}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc STREQUAL "0")
    message(FATAL_ERROR "find_package(Quorvel ${requested}) was accepted by version ${VERSION}")
  endif()
  if(NOT err MATCHES "requested version \"${requested}\"" OR NOT err MATCHES "${VERSION}")
    message(FATAL_ERROR "find_package(Quorvel ${requested}) failed without naming both versions:\n${err}")
  endif()
endforeach()

# The examples, out of the tree, then run as in the project.
foreach(example IN LISTS EXAMPLES)
  set(src ${SOURCE_DIR}/examples/${example})
  run("configure ${example}" ${CMAKE_COMMAND} -S ${src} -B ${WORK}/${example} ${configure_flags})
  run("build ${example}" ${CMAKE_COMMAND} --build ${WORK}/${example} -j2)
  run_example(${WORK}/${example}/${example} ${src}/${example}.script ${src}/${example}.expected ${WORK}/run_${example})
endforeach()

# pkg-config finds the installed package where it was put, and its flags build a program.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs quorvel RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "pkg-config quorvel failed (${rc}): ${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
list(GET EXAMPLES 0 example)
run("build ${example} with the flags of pkg-config"
    ${CXX} ${SOURCE_DIR}/examples/${example}/${example}.cpp -o ${WORK}/${example}_pc ${flags})
run_example(${WORK}/${example}_pc ${SOURCE_DIR}/examples/${example}/${example}.script
            ${SOURCE_DIR}/examples/${example}/${example}.expected ${WORK}/run_${example}_pc)
