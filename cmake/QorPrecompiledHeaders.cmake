# Precompiled headers for the batch builds (scripts/build.sh turns them on
# in both). Every batch otherwise parses the standard library, fmt, glm, the
# JSON libraries and (in tests) GoogleTest again: about a tenth of a large
# batch's time and a third of a small one's (less at -O3, where generating
# code takes most of a batch's time). Two headers are compiled for the
# libraries and two for the test executables (with and without the JSON
# libraries), which every target of the kind reuses, so their compile
# settings must stay alike (a unit whose settings differ falls back to the
# headers themselves, with a warning, which fails the optimised build).
# Besides the RapidJSON settings, only headers of installed packages go in,
# so editing the engine's own headers never rebuilds them. Batches and
# precompiled headers hide a source that lacks an include; scripts/check_includes.js finds it.
option(QOR_PRECOMPILED_HEADERS "Precompile the common third-party headers" OFF)
# Units that use GLib or GStreamer are compiled with -pthread, which defines
# _REENTRANT; a precompiled header only serves units with the same defines,
# so every unit takes the option.
if(QOR_PRECOMPILED_HEADERS)
  add_compile_options(-pthread)
endif()

# The RapidJSON settings come first, as the forced include gives them to
# every unit without precompiled headers.
set(QOR_LIBRARY_PCH_HEADERS
  [["engine/utils/rapidjson_config.h"]]
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <mutex> <new> <numbers> <optional> <span> <string> <string_view> <unordered_map> <utility> <vector>
  <fmt/format.h> <glm/geometric.hpp> <glm/mat4x4.hpp> <glm/vec4.hpp>)
set(QOR_TEST_PCH_HEADERS ${QOR_LIBRARY_PCH_HEADERS}
  <chrono> <filesystem> <fstream> <set> <sstream> <thread> <glm/gtc/matrix_transform.hpp>
  <gtest/gtest.h>)
# The JSON libraries go only into the headers of targets whose sources reach
# them. A precompiled header does not keep the template instances its
# headers ask for: every unit that takes it makes them again, about a second
# for nlohmann/json and a third of one for cereal, which units without JSON
# would pay for nothing.
set(QOR_JSON_PCH_HEADERS <nlohmann/json.hpp> <cereal/archives/json.hpp>)
set(QOR_LIBRARY_JSON_PCH_HEADERS ${QOR_LIBRARY_PCH_HEADERS} ${QOR_JSON_PCH_HEADERS})
set(QOR_TEST_JSON_PCH_HEADERS ${QOR_TEST_PCH_HEADERS} ${QOR_JSON_PCH_HEADERS})

# qor_reaches_json(<file> <result variable>)
# Whether the file, or a header of the checkout it includes by a quoted path
# (directly or through others), includes nlohmann/json.hpp or a cereal
# header. Each file is read once per configure run.
function(qor_reaches_json file result)
  string(MD5 key "${file}")
  get_property(known GLOBAL PROPERTY QOR_REACHES_JSON_${key} SET)
  if(known)
    get_property(reaches GLOBAL PROPERTY QOR_REACHES_JSON_${key})
    set(${result} ${reaches} PARENT_SCOPE)
    return()
  endif()
  # Taken as no while the file's own includes are followed (include cycles).
  set_property(GLOBAL PROPERTY QOR_REACHES_JSON_${key} OFF)
  set(reaches OFF)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(folder ${file} DIRECTORY)
  foreach(line IN LISTS includes)
    if(line MATCHES "<(nlohmann/json\\.hpp|cereal/)")
      set(reaches ON)
      break()
    endif()
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    # The project's headers are included by their path from the checkout.
    set(name ${CMAKE_MATCH_1})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${name})
      set(header ${PROJECT_SOURCE_DIR}/${name})
    elseif(EXISTS ${folder}/${name})
      cmake_path(SET header NORMALIZE ${folder}/${name})
    else()
      continue()
    endif()
    qor_reaches_json(${header} header_reaches)
    if(header_reaches)
      set(reaches ON)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QOR_REACHES_JSON_${key} ${reaches})
  set(${result} ${reaches} PARENT_SCOPE)
endfunction()

# qor_precompile_headers(<target> LIBRARY|TEST)
# Every target of a kind (with or without the JSON libraries) reuses the
# kind's one header.
function(qor_precompile_headers target kind)
  if(NOT QOR_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_folder})
    if(source MATCHES "\\.(cpp|cc)$")
      qor_reaches_json(${source} reaches)
      if(reaches)
        set(kind ${kind}_JSON)
        break()
      endif()
    endif()
  endforeach()
  # The header includes fmt, so every target takes fmt's settings (its
  # shared-library define) whether its own sources use fmt or not.
  target_link_libraries(${target} PRIVATE fmt::fmt)
  get_property(owner GLOBAL PROPERTY QOR_${kind}_PCH_OWNER)
  if(NOT owner)
    qor_add_precompiled_header_owner(${kind} owner)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  set_target_properties(${target} PROPERTIES QOR_PRECOMPILED ON)
endfunction()

# qor_add_precompiled_header_owner(<kind> <owner variable>)
# The kind's header is compiled by a target of its own with one empty
# source, made with the settings of the kind's targets (libraries are
# position-independent objects, tests executables of the test sources). A
# target that reuses a header waits until its owner is built, so the owner
# must not be a target of the engine's: a test executable owning it would
# hold back every other test until it is linked.
function(qor_add_precompiled_header_owner kind owner_var)
  string(TOLOWER "qor_${kind}_pch" owner)
  set(source ${CMAKE_BINARY_DIR}/${owner}/${owner}.cpp)
  if(kind MATCHES "^TEST")
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() {}\n")
    add_executable(${owner} ${source})
    target_link_libraries(${owner} PRIVATE qor_options fmt::fmt GTest::gtest)
    if(QOR_SANITIZE)
      set_target_properties(${owner} PROPERTIES QOR_TEST_SOURCES ON)
      target_link_options(${owner} PRIVATE -no-pie)
    endif()
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "")
    add_library(${owner} OBJECT ${source})
    target_link_libraries(${owner} PRIVATE qor_options fmt::fmt)
  endif()
  target_precompile_headers(${owner} PRIVATE ${QOR_${kind}_PCH_HEADERS})
  set_target_properties(${owner} PROPERTIES QOR_PRECOMPILED ON)
  if(QOR_PCH_COMPILER_LAUNCHER)
    # Writes the header's checksum beside it, which ccache hashes instead.
    set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER "${QOR_PCH_COMPILER_LAUNCHER}")
  endif()
  set_property(GLOBAL PROPERTY QOR_${kind}_PCH_OWNER ${owner})
  set(${owner_var} ${owner} PARENT_SCOPE)
endfunction()
