# What `cmake --install <build> --prefix <P>` gives a C++ host:
#   <P>/include/vantor/   the facade's public headers (those of
#                         api/include/) and the engine
#                         headers they include, by the paths they are
#                         included by
#   <P>/lib/              the engine's static libraries as this build made
#                         them (full archives, not the build's thin ones)
#   <P>/lib/cmake/vantor/ the package: find_package(vantor CONFIG) gives the
#                         one target vantor::engine; its version file
#                         accepts a request of the same major version
#                         (find_package(vantor 1.0))
#   <P>/share/vantor/bundle/ the engine's bundle (fonts, icons, shaders)
# vantor::engine carries the include folders (the installed headers and
# those of the libraries they name), C++23, the compile definitions and
# options of the libraries the engine links, and every library in link
# order: the engine's archives first, then the system's libraries by the
# paths and flags this build found. An instrumented build's package also
# compiles and links its hosts with the sanitizers, which its archives call.
# Included at the end of the top-level CMakeLists.txt, when every target is
# defined.
include(GNUInstallDirs)

set(QOR_PACKAGE_NAME vantor)
set(QOR_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${QOR_PACKAGE_NAME})
set(QOR_INSTALL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${QOR_PACKAGE_NAME})

# The folders of the checkout that quoted includes are found in: the
# checkout itself and the facade's public headers.
set(qor_include_roots ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/api/include)

# qor_header_file(<result variable> <include path>)
# The file of the checkout that `#include "<include path>"` names, or "".
function(qor_header_file result name)
  set(${result} "" PARENT_SCOPE)
  foreach(folder IN LISTS qor_include_roots)
    if(EXISTS ${folder}/${name})
      set(${result} ${folder}/${name} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# qor_header_closure(<result variable> <header>...)
# The headers given and every header of the checkout they include by a quoted
# path, directly or through others, as the paths they are included by.
function(qor_header_closure result)
  set(pending ${ARGN})
  set(found)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    qor_header_file(file ${header})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(folder ${header} DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" name "${line}")
      qor_header_file(named ${name})
      qor_header_file(beside ${folder}/${name})
      if(named)
        list(APPEND pending ${name})
      elseif(beside)
        cmake_path(SET beside NORMALIZE ${folder}/${name})
        list(APPEND pending ${beside})
      endif()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# qor_link_closure(<target>)
# Walks the link interface of <target> depth first. The checkout's static
# libraries go to QOR_LINK_STATIC in post order (reversed, every library
# comes before the libraries it needs); what else the engine links goes to
# QOR_LINK_ITEMS in the order it is met: the library files of imported
# targets this folder sees, whose compile and link settings go to
# QOR_LINK_<setting>, "PkgConfig::<name>" for the pkg-config modules of
# another folder's pkg_check_modules (their list is in the cache), and
# "<package>::<name>" for another folder's find_package targets.
function(qor_link_closure target)
  get_property(visited GLOBAL PROPERTY QOR_LINK_VISITED)
  if(target IN_LIST visited)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY QOR_LINK_VISITED ${target})
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT items)
    set(items)
  endif()
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(TARGET ${item})
      qor_link_closure(${item})
    elseif(NOT item STREQUAL "")
      set_property(GLOBAL APPEND PROPERTY QOR_LINK_ITEMS ${item})
    endif()
  endforeach()
  if(imported)
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS LINK_DIRECTORIES)
      get_target_property(values ${target} INTERFACE_${property})
      if(values)
        set_property(GLOBAL APPEND PROPERTY QOR_LINK_${property} ${values})
      endif()
    endforeach()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      set(location)
      get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
      if(NOT configs)
        set(configs)
      endif()
      foreach(config IN LISTS configs ITEMS NOCONFIG)
        string(TOUPPER ${config} config)
        get_target_property(location ${target} IMPORTED_LOCATION_${config})
        if(location)
          break()
        endif()
      endforeach()
      if(NOT location)
        get_target_property(location ${target} IMPORTED_LOCATION)
      endif()
      if(location)
        set_property(GLOBAL APPEND PROPERTY QOR_LINK_ITEMS ${location})
      endif()
    endif()
  elseif(type STREQUAL "STATIC_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY QOR_LINK_STATIC ${target})
  endif()
endfunction()

# The facade's public headers are the headers of api/include/, the ones the
# layering check lets the binding include, by the paths they are included by.
qor_glob(qor_public_headers RECURSE RELATIVE ${PROJECT_SOURCE_DIR}/api/include
  ${PROJECT_SOURCE_DIR}/api/include/*.h)
qor_header_closure(qor_installed_headers ${qor_public_headers})
foreach(header IN LISTS qor_installed_headers)
  get_filename_component(folder ${header} DIRECTORY)
  qor_header_file(file ${header})
  install(FILES ${file} DESTINATION ${QOR_INSTALL_INCLUDE_DIR}/${folder})
endforeach()

set_property(GLOBAL PROPERTY QOR_LINK_VISITED)
qor_link_closure(qor_api)
get_property(qor_static GLOBAL PROPERTY QOR_LINK_STATIC)
list(REVERSE qor_static)
foreach(property ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS LINK_DIRECTORIES)
  get_property(qor_link_${property} GLOBAL PROPERTY QOR_LINK_${property})
  list(REMOVE_DUPLICATES qor_link_${property})
endforeach()
list(REMOVE_ITEM qor_link_INCLUDE_DIRECTORIES ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
# A system library named twice keeps its last place (after everything that
# needs it).
list(REVERSE qor_link_ITEMS)
list(REMOVE_DUPLICATES qor_link_ITEMS)
list(REVERSE qor_link_ITEMS)

# The archives: made afresh from each library's objects at install time.
# LLVM's archiver, where there is one, writes the same bytes as the
# system's (both deterministic, with the same symbol index) in a third of
# its time: it copies the objects in large blocks where GNU ar copies and
# reads in pieces of a few kilobytes (the instrumented build's 275 MB took
# 3.4 CPU-seconds with ar, 1.3 with llvm-ar). llvm-ar writes an archive
# through a temporary file named after it, in which every '%' stands for a
# random character: it runs in the library folder and is given the
# archive's name alone, so that a '%' of the install prefix ("100% done")
# is never part of that pattern.
find_program(QOR_INSTALL_ARCHIVER NAMES llvm-ar)
if(NOT QOR_INSTALL_ARCHIVER)
  set(QOR_INSTALL_ARCHIVER ${CMAKE_AR})
endif()
string(CONCAT qor_archive_script "set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")\n"
  "file(MAKE_DIRECTORY \${prefix})\n")
set(qor_package_libraries)
foreach(library IN LISTS qor_static)
  set(archive lib${library}.a)
  list(APPEND qor_package_libraries "\${_vantor_prefix}/${CMAKE_INSTALL_LIBDIR}/${archive}")
  string(APPEND qor_archive_script
    "message(STATUS \"Installing: \${prefix}/${archive}\")\n"
    "file(REMOVE \${prefix}/${archive})\n"
    "execute_process(COMMAND \"${QOR_INSTALL_ARCHIVER}\" qcs ${archive} \"$<JOIN:$<TARGET_OBJECTS:${library}>,\" \">\"\n"
    "  WORKING_DIRECTORY \"\${prefix}\" COMMAND_ERROR_IS_FATAL ANY)\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/qor_install_archives.cmake CONTENT "${qor_archive_script}")
install(SCRIPT ${CMAKE_BINARY_DIR}/qor_install_archives.cmake)

# The system's libraries that another folder found: pkg-config modules again
# through pkg_check_modules (the list its call was given is in the cache),
# CMake packages through find_dependency.
set(qor_package_dependencies)
foreach(item IN LISTS qor_link_ITEMS)
  if(item MATCHES "^PkgConfig::(.+)$")
    set(name ${CMAKE_MATCH_1})
    set(modules ${__pkg_config_arguments_${name}})
    list(REMOVE_ITEM modules REQUIRED QUIET IMPORTED_TARGET GLOBAL NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
    if(NOT modules)
      message(FATAL_ERROR "The install names ${item}, whose pkg-config modules are not in the cache")
    endif()
    list(JOIN modules " " modules)
    string(APPEND qor_package_dependencies
      "pkg_check_modules(_vantor_${name} REQUIRED IMPORTED_TARGET ${modules})\n")
    list(APPEND qor_package_libraries PkgConfig::_vantor_${name})
  elseif(item MATCHES "^([A-Za-z0-9_]+)::")
    string(APPEND qor_package_dependencies "find_dependency(${CMAKE_MATCH_1})\n")
    list(APPEND qor_package_libraries ${item})
  else()
    list(APPEND qor_package_libraries ${item})
  endif()
endforeach()

# Hosts compile and link with the sanitizers of an instrumented build.
set(qor_package_compile_options ${qor_link_COMPILE_OPTIONS})
set(qor_package_link_options ${qor_link_LINK_OPTIONS})
if(QOR_SANITIZE)
  list(PREPEND qor_package_compile_options -fsanitize=address,undefined)
  list(PREPEND qor_package_link_options -fsanitize=address,undefined)
endif()
set(qor_package_include_directories "\${_vantor_prefix}/${QOR_INSTALL_INCLUDE_DIR}" ${qor_link_INCLUDE_DIRECTORIES})
# The prefix seen from the package's folder.
file(RELATIVE_PATH qor_package_to_prefix /prefix/${QOR_INSTALL_PACKAGE_DIR} /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantorConfig.cmake.in
  ${CMAKE_BINARY_DIR}/${QOR_PACKAGE_NAME}Config.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/${QOR_PACKAGE_NAME}ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/${QOR_PACKAGE_NAME}Config.cmake
  ${CMAKE_BINARY_DIR}/${QOR_PACKAGE_NAME}ConfigVersion.cmake DESTINATION ${QOR_INSTALL_PACKAGE_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/bundle/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${QOR_PACKAGE_NAME}/bundle)
