#include "engine/gfx/shaders/radial_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/shaders/radial_picture_step.h"

namespace qor::gfx {

namespace {

// Entries of the table from the centre (t = 0) to the circle (t = 1):
// sixteen to a pixel of the radius (a steep stop moves by a fraction of a
// level from one to the next), within these bounds.
constexpr int kFewestEntries = 64;
constexpr int kMostEntries = 4096;

// An opaque colour's word (no premultiplying to do).
std::uint32_t opaqueWord(const Color4f& c) {
  const auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The words of the gradient's colours from t = 0 to t = 1 in `entries`
// steps.
std::vector<std::uint32_t> colourTable(const GradientShader& gradient, int entries) {
  const std::vector<Color4f>& colors = gradient.colors();
  const std::vector<float>& positions = gradient.positions();
  std::vector<std::uint32_t> table(static_cast<std::size_t>(entries));
  std::size_t stop = 0;
  for (int i = 0; i < entries; ++i) {
    const float t = float(i) / float(entries - 1);
    while (stop + 1 < positions.size() && positions[stop + 1] <= t) ++stop;
    Color4f c = colors[stop];
    if (t < positions.front()) {
      c = colors.front();
    } else if (stop + 1 < positions.size()) {
      const float span = positions[stop + 1] - positions[stop];
      const float f = span > 0.0f ? (t - positions[stop]) / span : 0.0f;
      const Color4f& a = colors[stop];
      const Color4f& b = colors[stop + 1];
      c = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
    }
    table[std::size_t(i)] = opaqueWord(c);
  }
  return table;
}

}  // namespace

bool fillRadialRows(const Paint& paint, const Matrix& toPixels, const Pixmap& pixels) {
  if (!radialColoursOf(paint)) return false;
  const auto& gradient = static_cast<const GradientShader&>(*paint.shader());
  const auto inverse = (toPixels * gradient.localMatrix()).invert();
  const float radius = gradient.startRadius();
  if (!inverse || inverse->hasPerspective() || !(radius > 0.0f) || gradient.positions().empty()) return false;
  const float radiusPixels = radius * (toPixels * gradient.localMatrix()).maxScale();
  const int entries =
      int(std::clamp(std::ceil(16.0f * radiusPixels) + 1.0f, float(kFewestEntries), float(kMostEntries)));
  const std::vector<std::uint32_t> table = colourTable(gradient, entries);
  const glm::vec2 centre = gradient.startPoint();
  const glm::vec2 step = inverse->mapVector({1.0f, 0.0f}) / radius;
  const float scale = float(entries - 1);
  for (int y = 0; y < pixels.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels.writableAddr()) +
                                                 std::size_t(y) * pixels.rowBytes());
    glm::vec2 p = (inverse->mapPoint({0.5f, float(y) + 0.5f}) - centre) / radius;
    for (int x = 0; x < pixels.width(); ++x, p += step) {
      const float t = std::sqrt(p.x * p.x + p.y * p.y);
      // Beyond the circle (and for what is no number) the last colour.
      row[x] = table[std::size_t((t < 1.0f ? t : 1.0f) * scale + 0.5f)];
    }
  }
  return true;
}

}  // namespace qor::gfx
