# Yoga flexbox layout engine, built from the C++ sources shipped in the npm
# package yoga-layout@1.9.3 (installed into node_modules/ by scripts/setup.sh).
#
# Target: qor_yoga (static library).
# Include path: node_modules/yoga-layout/sources, so code writes
#   #include <yoga/Yoga.h>
# Only sources/yoga/*.cpp is compiled; the other files in sources/ are the
# package's Node.js binding glue and are not used.

set(QOR_YOGA_ROOT ${PROJECT_SOURCE_DIR}/node_modules/yoga-layout)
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

file(GLOB QOR_YOGA_SOURCES CONFIGURE_DEPENDS ${QOR_YOGA_ROOT}/sources/yoga/*.cpp)
add_library(qor_yoga STATIC ${QOR_YOGA_SOURCES})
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
  target_compile_options(qor_yoga PRIVATE
    -fsanitize=address,undefined -fno-sanitize=enum -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qor_yoga INTERFACE -fsanitize=address,undefined)
endif()
