#include "engine/gfx/core/conic_quads.h"

#include <cmath>

namespace qor::gfx {

namespace {

constexpr int kMaxHalvings = 5;

// Halves the conic at t = 0.5 into two conics of one common weight.
void halve(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float w, int depth, std::vector<glm::vec2>& out) {
  if (depth == 0) {
    out.push_back(p1);
    out.push_back(p2);
    return;
  }
  const float scale = 1.0f / (1.0f + w);
  const glm::vec2 mid = (p0 + 2.0f * w * p1 + p2) * (0.5f * scale);
  const glm::vec2 left = (p0 + w * p1) * scale;
  const glm::vec2 right = (w * p1 + p2) * scale;
  const float halfWeight = std::sqrt(0.5f + w * 0.5f);
  halve(p0, left, mid, halfWeight, depth - 1, out);
  halve(mid, right, p2, halfWeight, depth - 1, out);
}

}  // namespace

std::vector<glm::vec2> conicToQuads(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float w, float tolerance) {
  std::vector<glm::vec2> out{p0};
  if (!std::isfinite(w) || !(w > 0.0f)) {
    out.push_back(p1);
    out.push_back(p2);
    return out;
  }
  // The distance of the conic from its quadratic, quartered by each halving.
  const float a = w - 1.0f;
  const float k = a / (4.0f * (2.0f + a));
  const glm::vec2 d = k * (p0 - 2.0f * p1 + p2);
  float error = std::sqrt(d.x * d.x + d.y * d.y);
  int halvings = 0;
  while (halvings < kMaxHalvings && !(error <= tolerance)) {
    error *= 0.25f;
    ++halvings;
  }
  halve(p0, p1, p2, w, halvings, out);
  return out;
}

}  // namespace qor::gfx
