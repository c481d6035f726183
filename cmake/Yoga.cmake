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
  file(READ ${QOR_YOGA_ROOT}/package.json _qor_yoga_package_json)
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
set(_qor_yoga_patch ${CMAKE_CURRENT_LIST_DIR}/yoga_thread_safety.patch)
set(_qor_yoga_patched ${CMAKE_BINARY_DIR}/yoga_patched/Yoga.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_qor_yoga_patch} ${QOR_YOGA_ROOT}/sources/yoga/Yoga.cpp)
# The patch is applied to a scratch copy at every configure, and the copy
# that is compiled is replaced only when its text changes: a configure of an
# unchanged tree (scripts/build.sh runs one before each build) then leaves
# Yoga compiled and the module linked.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/yoga_patched)
find_program(QOR_PATCH patch REQUIRED)
execute_process(
  COMMAND ${QOR_PATCH} --quiet --force -o ${_qor_yoga_patched}.new ${QOR_YOGA_ROOT}/sources/yoga/Yoga.cpp
          ${_qor_yoga_patch}
  RESULT_VARIABLE _qor_yoga_patch_result)
if(NOT _qor_yoga_patch_result EQUAL 0)
  message(FATAL_ERROR "Could not apply ${_qor_yoga_patch} to Yoga ${QOR_YOGA_VERSION}")
endif()
file(COPY_FILE ${_qor_yoga_patched}.new ${_qor_yoga_patched} ONLY_IF_DIFFERENT)
file(REMOVE ${_qor_yoga_patched}.new)

file(GLOB QOR_YOGA_SOURCES CONFIGURE_DEPENDS ${QOR_YOGA_ROOT}/sources/yoga/*.cpp)
list(REMOVE_ITEM QOR_YOGA_SOURCES ${QOR_YOGA_ROOT}/sources/yoga/Yoga.cpp)
add_library(qor_yoga STATIC ${QOR_YOGA_SOURCES} ${_qor_yoga_patched})
# The patched copy includes its neighbours by their plain names.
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
  target_compile_options(qor_yoga PRIVATE ${QOR_SANITIZE_COMPILE_OPTIONS} -fno-sanitize=enum)
  target_link_options(qor_yoga INTERFACE -fsanitize=address,undefined)
endif()
