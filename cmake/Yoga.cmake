# Yoga flexbox layout engine, built from the C++ sources shipped in the npm
# package yoga-layout@1.9.3 (unpacked into npm_sources/ by scripts/npm_sources.js,
# which scripts/setup.sh and the package's install step run).
#
# Target: qor_yoga (static library).
# Include path: npm_sources/yoga-layout/sources, so code writes
#   #include <yoga/Yoga.h>
# Only sources/yoga/*.cpp is compiled; the other files in sources/ are the
# package's Node.js binding glue and are not used.

set(QOR_YOGA_ROOT ${PROJECT_SOURCE_DIR}/npm_sources/yoga-layout)
set(QOR_YOGA_VERSION 1.9.3)

set(_qor_yoga_found_version "")
if(EXISTS ${QOR_YOGA_ROOT}/package.json)
  file(READ "${QOR_YOGA_ROOT}/package.json" _qor_yoga_package_json)
  string(JSON _qor_yoga_found_version ERROR_VARIABLE _qor_yoga_json_error
         GET "${_qor_yoga_package_json}" version)
endif()
if(NOT _qor_yoga_found_version STREQUAL QOR_YOGA_VERSION
   OR NOT EXISTS ${QOR_YOGA_ROOT}/sources/yoga/Yoga.h)
  message(FATAL_ERROR
    "Yoga sources not found: expected yoga-layout ${QOR_YOGA_VERSION} in "
    "${QOR_YOGA_ROOT} (found version '${_qor_yoga_found_version}'). "
    "Run scripts/setup.sh to install them.")
endif()

# Yoga keeps process-wide counters that every layout pass writes: the node
# and config instance counts, the recursion depth and the generation number
# that stamps each pass's cached layouts. Engines on several threads lay out
# at the same time, so the build compiles Yoga.cpp with a short patch: the
# instance counts become atomics, the depth is per thread, and each pass takes
# a generation number that is unique in the process and stays fixed for the
# pass (a shared plain counter let one thread's pass see another's number and
# reuse a stale cached layout).
#
# A tree of nodes may be thousands of levels deep (blocks nested by the
# block methods), so a second patch runs each level of the layout's
# recursion through the engine's qorRunWithStackRoom (engine/utils/
# stack_room.h), which continues it on a stack segment of its own where the
# thread's stack runs low, and YGNode.cpp marks the ancestors of a changed
# node dirty in a loop.
set(_qor_yoga_patches ${CMAKE_CURRENT_LIST_DIR}/yoga_thread_safety.patch ${CMAKE_CURRENT_LIST_DIR}/yoga_deep_trees.patch)
set(_qor_yoga_node_patch ${CMAKE_CURRENT_LIST_DIR}/yoga_node_deep_trees.patch)
set(_qor_yoga_patched ${CMAKE_BINARY_DIR}/yoga_patched/Yoga.cpp)
set(_qor_yoga_node_patched ${CMAKE_BINARY_DIR}/yoga_patched/YGNode.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_qor_yoga_patches} ${_qor_yoga_node_patch} ${QOR_YOGA_ROOT}/sources/yoga/Yoga.cpp
  ${QOR_YOGA_ROOT}/sources/yoga/YGNode.cpp)
# The patches are applied to scratch copies at every configure, and a copy
# that is compiled is replaced only when its text changes: a configure of an
# unchanged tree (scripts/build.sh runs one before each build) then leaves
# Yoga compiled and the module linked.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/yoga_patched)
find_program(QOR_PATCH patch REQUIRED)
function(qor_patch_yoga_source source patched)
  file(COPY_FILE "${QOR_YOGA_ROOT}/sources/yoga/${source}" "${patched}.new")
  foreach(patch_file IN LISTS ARGN)
    execute_process(COMMAND ${QOR_PATCH} --quiet --force ${patched}.new ${patch_file}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Could not apply ${patch_file} to Yoga ${QOR_YOGA_VERSION}")
    endif()
  endforeach()
  file(COPY_FILE "${patched}.new" "${patched}" ONLY_IF_DIFFERENT)
  file(REMOVE "${patched}.new")
endfunction()
qor_patch_yoga_source(Yoga.cpp ${_qor_yoga_patched} ${_qor_yoga_patches})
qor_patch_yoga_source(YGNode.cpp ${_qor_yoga_node_patched} ${_qor_yoga_node_patch})

qor_glob(QOR_YOGA_SOURCES ${QOR_YOGA_ROOT}/sources/yoga/*.cpp)
list(REMOVE_ITEM QOR_YOGA_SOURCES ${QOR_YOGA_ROOT}/sources/yoga/Yoga.cpp ${QOR_YOGA_ROOT}/sources/yoga/YGNode.cpp)
add_library(qor_yoga STATIC ${QOR_YOGA_SOURCES} ${_qor_yoga_patched} ${_qor_yoga_node_patched})
# The stack hook of the layout's recursion (engine/utils/stack_room.h): only
# what links Yoga links it, so that Yoga compiles without our settings.
target_link_libraries(qor_yoga INTERFACE qor_utils)
# The patched copies include their neighbours by their plain names.
target_include_directories(qor_yoga PRIVATE ${QOR_YOGA_ROOT}/sources/yoga)
# SYSTEM so that our own warning flags do not apply to the Yoga headers in
# the units that include them.
target_include_directories(qor_yoga SYSTEM PUBLIC ${QOR_YOGA_ROOT}/sources)
# The upstream build compiles these sources as C++14; the public header is a
# plain C API, so callers in newer standards link against it unchanged.
set_target_properties(qor_yoga PROPERTIES
  CXX_STANDARD 14
  CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF)
# Third-party code: none of our warning flags, and warnings off entirely.
target_compile_options(qor_yoga PRIVATE -w)
# qor_options is not linked (it carries our warnings and forced includes),
# so the sanitizer flags are repeated here to instrument Yoga as well. Yoga
# marks an empty layout cache entry with a measure mode of -1, outside its
# enumeration, and compares it on purpose: the enumeration check is off.
if(QOR_SANITIZE)
  target_compile_options(qor_yoga PRIVATE ${QOR_SANITIZE_COMPILE_OPTIONS} ${QOR_SANITIZE_ENGINE_OPTIONS} -fno-sanitize=enum)
  target_link_options(qor_yoga INTERFACE -fsanitize=address,undefined)
endif()
