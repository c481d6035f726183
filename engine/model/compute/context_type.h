#pragma once

#include <cstdint>

namespace qor::compute {

// The kind of drawing context an engine is made with, the key of the context
// factory: a window of its own through EGL, a GLFW window of the embedding
// program, an offscreen GPU surface through EGL, processor memory (which
// takes the size of its surface, a std::tuple<std::uint32_t, std::uint32_t>)
// or nothing.
enum class ContextType : std::uint32_t {
  WindowEGL = 0,
  GLFW = 2,
  OffscreenEGL = 4,
  OffscreenCPU = 7,
  Dummy = 9,
};

}  // namespace qor::compute
