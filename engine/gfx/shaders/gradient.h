// Gradients: colours along a line, around a centre, or between two circles.
//
// Stops are fixed up on creation: without positions the colours are spread
// evenly; positions are clamped to [0, 1] and made non-decreasing; a stop at
// 0 with the first colour is put in front when the first position is above
// 0, and one at 1 with the last colour appended when the last is below 1.
// Colours are interpolated unpremultiplied and premultiplied afterwards.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/gfx/core/sampling.h"
#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

class GradientShader final : public Shader {
 public:
  enum class Type : std::uint8_t { Linear, Radial, Sweep, TwoPointConical };

  // Each factory returns nothing for no colours, positions of another count
  // than the colours, or geometry that is not finite. A single colour gives
  // a colour shader. Degenerate geometry (equal points, radius 0, equal
  // angles) gives the last colour for Clamp, the average colour for Repeat
  // and Mirror and nothing drawn for Decal.
  static std::shared_ptr<const Shader> makeLinear(glm::vec2 start, glm::vec2 end, std::span<const Color4f> colors,
                                                  std::span<const float> positions, TileMode tile,
                                                  const Matrix& local = Matrix());
  static std::shared_ptr<const Shader> makeRadial(glm::vec2 center, float radius, std::span<const Color4f> colors,
                                                  std::span<const float> positions, TileMode tile,
                                                  const Matrix& local = Matrix());
  // Angles in degrees, clockwise from the positive x axis; the gradient runs
  // from `startAngle` to `endAngle`.
  static std::shared_ptr<const Shader> makeSweep(glm::vec2 center, float startAngle, float endAngle,
                                                 std::span<const Color4f> colors, std::span<const float> positions,
                                                 TileMode tile, const Matrix& local = Matrix());
  static std::shared_ptr<const Shader> makeTwoPointConical(glm::vec2 start, float startRadius, glm::vec2 end,
                                                           float endRadius, std::span<const Color4f> colors,
                                                           std::span<const float> positions, TileMode tile,
                                                           const Matrix& local = Matrix());

  Type type() const { return type_; }
  // The stops after the fix-ups (colours unpremultiplied).
  const std::vector<Color4f>& colors() const { return colors_; }
  const std::vector<float>& positions() const { return positions_; }
  bool isOpaque() const override;
  TileMode tileMode() const { return tile_; }
  // Geometry: the two points (linear, two-point conical; the centre for
  // radial and sweep), the radii and the sweep's angles.
  glm::vec2 startPoint() const { return p0_; }
  glm::vec2 endPoint() const { return p1_; }
  float startRadius() const { return r0_; }
  float endRadius() const { return r1_; }

 private:
  GradientShader(Type type, const Matrix& local) : Shader(local), type_(type) {}
  Color4f evaluate(glm::vec2 p) const override;
  // The colour at gradient parameter t after tiling; transparent for t
  // outside [0, 1] under Decal.
  Color4f colorAtT(float t) const;

  Type type_;
  TileMode tile_ = TileMode::Clamp;
  std::vector<Color4f> colors_;
  std::vector<float> positions_;
  glm::vec2 p0_{0, 0}, p1_{0, 0};
  float r0_ = 0, r1_ = 0;
  float angle0_ = 0, angle1_ = 0;

  friend struct GradientBuilder;
};

}  // namespace qor::gfx
