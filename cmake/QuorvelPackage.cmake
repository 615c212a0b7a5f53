# The toolkit as a package: one target Quorvel::Quorvel, the public headers under
# <prefix>/include/quorvel/ in their source layout, a CMake package config with a version
# file and a pkg-config file. Kept apart from the per-folder CMakeLists so the libraries'
# own build rules stay as they are.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installed headers, by the folder they are included as (<quorvel/FOLDER/...>). The API a
# form is written against, plus what its inline code and members need (db/cursor.h and the
# headers below it, render/draw.h, render/picture.h, editfield/back_ref.h); the reference
# leaves those helpers out (docs/Doxyfile.in).
set(QUORVEL_HEADERS
  runtime/core/value.h runtime/core/object.h runtime/core/text.h runtime/core/error.h
  runtime/core/errcodes.h runtime/core/settings.h runtime/core/system.h runtime/core/startup.h
  runtime/core/date.h runtime/core/output.h runtime/core/ops.h
  runtime/ui/ui.h runtime/ui/backend.h runtime/ui/dialog.h runtime/ui/editmodel.h
  runtime/ui/eventcodes.h runtime/ui/events.h runtime/ui/keys.h runtime/ui/listbox.h
  runtime/ui/menu.h runtime/ui/msgbox.h runtime/ui/parts.h runtime/ui/presspace.h
  runtime/ui/sle.h runtime/ui/window.h
  runtime/edit/get.h runtime/edit/picture.h runtime/edit/valfuncs.h
  runtime/db/db.h runtime/db/session.h runtime/db/cursor.h runtime/db/fieldparse.h
  runtime/db/table.h runtime/db/codepage.h runtime/db/filemap.h
  runtime/render/color.h runtime/render/draw.h runtime/render/picture.h
  runtime/backend/headless/headless.h
  editfield/xbpget.h editfield/display_parts.h editfield/back_ref.h
  combofield/combobox_get.h controller/get_controller.h gra/gra.h
  sys/system_procedures.h sys/error_handler.h program/program.h)

# The libraries in the package and the name each has outside the project: targets
# Quorvel::<name>, files libquorvel_<name>.a.
set(quorvel_libraries
  xbrt_core runtime_core  xbrt_ui runtime_ui  xbrt_edit runtime_edit  xbrt_db runtime_db
  xbrt_render runtime_render  xbrt_backend runtime_backend  xbrt runtime
  quorvel_gra gra  quorvel_editfield editfield  quorvel_combofield combofield
  quorvel_controller controller  quorvel_sys sys  quorvel_program program)

# pkg-config modules behind the PkgConfig:: targets the libraries link; the package config
# looks them up again on the user's machine.
set(quorvel_pkg_modules
  LIBDW libdw
  XB_SDL2 sdl2
  XB_X11 x11
  XB_XCB "xcb xcb-shm xcb-xkb xkbcommon xkbcommon-x11"
  XB_NCURSES ncursesw
  XB_RENDER_DEPS "cairo pangocairo pangoft2 fontconfig")

# Everything, for one target_link_libraries. Inside the project it is the same target, so
# the examples build unchanged in and out of the tree.
add_library(quorvel INTERFACE)
add_library(Quorvel::Quorvel ALIAS quorvel)
set_target_properties(quorvel PROPERTIES EXPORT_NAME Quorvel)
target_link_libraries(quorvel INTERFACE quorvel_program quorvel_sys quorvel_combofield quorvel_controller
                                        quorvel_editfield quorvel_gra xbrt)
target_compile_features(quorvel INTERFACE cxx_std_20)
# <quorvel/...> for users; include/quorvel itself because the headers include each other
# as "core/value.h", the way the project's own code does.
target_include_directories(quorvel INTERFACE
  $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quorvel>)
set(QUORVEL_PKG_LINK_FLAGS "")
if(XB_SANITIZE)
  # Instrumented libraries only link into instrumented programs.
  target_link_options(quorvel INTERFACE -fsanitize=address,undefined,leak)
  set(QUORVEL_PKG_LINK_FLAGS -fsanitize=address,undefined,leak)
endif()

# In the build tree <quorvel/FOLDER/...> finds the source folders themselves.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include/quorvel)
foreach(folder core ui edit db render backend)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/runtime/${folder} ${CMAKE_BINARY_DIR}/include/quorvel/${folder} SYMBOLIC)
endforeach()
foreach(folder editfield combofield controller gra sys program)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/include/quorvel/${folder} SYMBOLIC)
endforeach()

set(exported quorvel)
set(pkg_libs "")
while(quorvel_libraries)
  list(POP_FRONT quorvel_libraries target name)
  list(APPEND exported ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME quorvel_${name})
    list(PREPEND pkg_libs -lquorvel_${name})  # dependents first for the static link
  endif()
  # The folders set their include directory as a source path; installed, the package's
  # include directories (on the quorvel target) take its place.
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    set(wrapped "")
    foreach(dir IN LISTS dirs)
      if(dir MATCHES "^\\$<")
        list(APPEND wrapped "${dir}")
      else()
        list(APPEND wrapped "$<BUILD_INTERFACE:${dir}>")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${wrapped}")
  endif()
  # A dependency the package config cannot find again would make a package that does not
  # link: say so here, where it is added, not on the user's machine.
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link MATCHES "PkgConfig::([A-Za-z0-9_]+)")
      list(FIND quorvel_pkg_modules ${CMAKE_MATCH_1} known)
      if(known EQUAL -1)
        message(FATAL_ERROR "${target} links ${CMAKE_MATCH_0}: add its pkg-config modules to "
                            "quorvel_pkg_modules in cmake/QuorvelPackage.cmake so the installed package finds it")
      endif()
    endif()
  endforeach()
endwhile()

install(TARGETS ${exported} EXPORT QuorvelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_INCLUDEDIR}/quorvel)
foreach(header IN LISTS QUORVEL_HEADERS)
  string(REGEX REPLACE "^runtime/" "" relative ${header})
  get_filename_component(dir ${relative} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel/${dir})
endforeach()

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${config_dir})

set(QUORVEL_FIND_PKG_MODULES "")
set(modules ${quorvel_pkg_modules})
set(pkg_requires "")
while(modules)
  list(POP_FRONT modules prefix mods)
  string(APPEND QUORVEL_FIND_PKG_MODULES "pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${mods})\n")
  string(APPEND QUORVEL_FIND_PKG_MODULES "if(NOT ${prefix}_FOUND)\n  list(APPEND quorvel_missing \"${mods}\")\nendif()\n")
  string(REPLACE " " ", " mods_comma "${mods}")
  list(APPEND pkg_requires "${mods_comma}")
endwhile()
list(JOIN pkg_requires ", " QUORVEL_PKG_REQUIRES)
list(JOIN pkg_libs " " QUORVEL_PKG_LIBS)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/QuorvelConfig.cmake INSTALL_DESTINATION ${config_dir})
# 0.x: a minor release may change the API, so only the same minor version is compatible.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/QuorvelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/QuorvelConfig.cmake ${CMAKE_BINARY_DIR}/cmake/QuorvelConfigVersion.cmake
        DESTINATION ${config_dir})

# The prefix is found from the file's own place, so `cmake --install --prefix` anywhere works.
file(RELATIVE_PATH QUORVEL_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" QUORVEL_PC_TO_PREFIX "${QUORVEL_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/quorvel.pc.in ${CMAKE_BINARY_DIR}/cmake/quorvel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/quorvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
