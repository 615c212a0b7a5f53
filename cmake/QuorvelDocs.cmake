# The API reference (Doxygen) from the installed headers, less the helpers they need but a
# form author never calls. Built with everything when Doxygen is there; without it the
# rest builds and the reference test says what is missing.

set(quorvel_reference_headers ${QUORVEL_HEADERS})
list(REMOVE_ITEM quorvel_reference_headers
  runtime/db/cursor.h runtime/db/fieldparse.h runtime/db/table.h runtime/db/codepage.h runtime/db/filemap.h
  runtime/render/draw.h runtime/render/picture.h editfield/back_ref.h)
set(QUORVEL_DOCS_INPUT "${CMAKE_SOURCE_DIR}/docs/api/mainpage.md ${CMAKE_SOURCE_DIR}/docs/api/namespaces.dox ${CMAKE_SOURCE_DIR}/docs/writing-a-form.md")
set(reference_paths "")
foreach(header IN LISTS quorvel_reference_headers)
  string(APPEND QUORVEL_DOCS_INPUT " ${CMAKE_SOURCE_DIR}/${header}")
  list(APPEND reference_paths ${CMAKE_SOURCE_DIR}/${header})
endforeach()

find_package(Doxygen QUIET)
find_package(Python3 QUIET COMPONENTS Interpreter)
set(docs_checker ${CMAKE_SOURCE_DIR}/cmake/run_doxygen.cmake)
if(DOXYGEN_FOUND AND Python3_Interpreter_FOUND)
  set(QUORVEL_DOCS_OUT ${CMAKE_BINARY_DIR}/docs/api)
  configure_file(${CMAKE_SOURCE_DIR}/docs/api/Doxyfile.in ${CMAKE_BINARY_DIR}/docs/Doxyfile @ONLY)
  add_custom_command(OUTPUT ${QUORVEL_DOCS_OUT}/html/index.html
    COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN_EXECUTABLE} -DDOXYFILE=${CMAKE_BINARY_DIR}/docs/Doxyfile
            -DOUT=${QUORVEL_DOCS_OUT} -P ${docs_checker}
    DEPENDS ${reference_paths} ${CMAKE_SOURCE_DIR}/docs/api/Doxyfile.in ${CMAKE_SOURCE_DIR}/docs/api/comment_filter.py
            ${CMAKE_SOURCE_DIR}/docs/api/mainpage.md ${CMAKE_SOURCE_DIR}/docs/api/namespaces.dox
            ${CMAKE_SOURCE_DIR}/docs/writing-a-form.md ${docs_checker}
    COMMENT "API reference: ${QUORVEL_DOCS_OUT}/html/index.html")
  add_custom_target(docs ALL DEPENDS ${QUORVEL_DOCS_OUT}/html/index.html)
  install(DIRECTORY ${QUORVEL_DOCS_OUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/api OPTIONAL)
else()
  message(STATUS "Doxygen or Python 3 not found: the API reference (target docs) is not built; "
                 "scripts/install-deps.sh installs them")
endif()
