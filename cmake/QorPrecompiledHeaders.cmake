# Precompiled headers for the instrumented batch build (the test script turns
# them on). Every batch otherwise parses the standard library, fmt, glm, the
# JSON libraries and (in tests) GoogleTest again: about a tenth of a large
# batch's time and a third of a small one's. One header is compiled for the
# libraries and one for the test executables; every other target of the
# kind reuses it, so their compile settings must stay alike (a unit whose
# settings differ falls back to the headers themselves, with a warning).
# Besides the RapidJSON settings, only headers of installed packages go in,
# so editing the engine's own headers never rebuilds them. The optimised build takes none: compiled one
# unit per source, it still finds a source that lacks an include.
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
  ${PROJECT_SOURCE_DIR}/engine/utils/rapidjson_config.h
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <mutex> <new> <numbers> <optional> <span> <string> <string_view> <unordered_map> <utility> <vector>
  <fmt/format.h> <glm/geometric.hpp> <glm/mat4x4.hpp> <glm/vec4.hpp>
  <nlohmann/json.hpp> <cereal/archives/json.hpp>)
set(QOR_TEST_PCH_HEADERS ${QOR_LIBRARY_PCH_HEADERS}
  <chrono> <filesystem> <fstream> <set> <sstream> <thread> <glm/gtc/matrix_transform.hpp>
  <gtest/gtest.h>)

# qor_precompile_headers(<target> LIBRARY|TEST)
# The first target of a kind compiles the kind's header; later ones reuse it.
function(qor_precompile_headers target kind)
  if(NOT QOR_PRECOMPILED_HEADERS)
    return()
  endif()
  # The header includes fmt, so every target takes fmt's settings (its
  # shared-library define) whether its own sources use fmt or not.
  target_link_libraries(${target} PRIVATE fmt::fmt)
  get_property(owner GLOBAL PROPERTY QOR_${kind}_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${QOR_${kind}_PCH_HEADERS})
    set_property(GLOBAL PROPERTY QOR_${kind}_PCH_OWNER ${target})
  endif()
  set_target_properties(${target} PROPERTIES QOR_PRECOMPILED ON)
endfunction()
