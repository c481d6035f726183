// The benchmark scene, shared by the C++ benchmark and described again in
// draw_bench.js: 200 antialiased rounded rectangles on a 1080 x 1080
// surface, every other one filled with a linear gradient, the rest with a
// solid colour, each with a 3-unit stroke. Positions come from a fixed
// linear congruential sequence so both programs draw the same.
#pragma once

#include <cstdint>

namespace qor::gfx::bench {

struct SceneRect {
  float x, y, w, h, radius;
  std::uint32_t fill, fill2, stroke;  // ARGB
  bool gradient;
};

inline SceneRect sceneRect(int i) {
  std::uint32_t s = 12345u + std::uint32_t(i) * 2654435761u;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) & 0xffff;
  };
  SceneRect r;
  r.x = float(next() % 900);
  r.y = float(next() % 900);
  r.w = float(40 + next() % 140);
  r.h = float(40 + next() % 140);
  r.radius = float(4 + next() % 24);
  r.fill = 0xff000000u | (next() << 8 & 0xffff00u) | (next() & 0xffu);
  r.fill2 = 0xff000000u | (next() << 8 & 0xffff00u) | (next() & 0xffu);
  r.stroke = 0xc0000000u | (next() << 8 & 0xffff00u) | (next() & 0xffu);
  r.gradient = i % 2 == 1;
  return r;
}

}  // namespace qor::gfx::bench
