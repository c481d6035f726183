// Rounds the corners between straight segments with quadratic curves.
#pragma once

#include <memory>

#include "engine/gfx/pathops/effect.h"

namespace qor::gfx {

class CornerPathEffect final : public PathEffect {
 public:
  // Nothing for a radius that is not above 0 or not finite.
  static std::shared_ptr<CornerPathEffect> make(float radius);
  // Each line is shortened by the radius at both ends (by half its length
  // when it is shorter than twice the radius) and the ends are joined by a
  // quadratic curve with the old corner as its control point.
  std::optional<Path> filterPath(const Path& path, float resScale) const override;
  float radius() const { return radius_; }

 private:
  explicit CornerPathEffect(float radius) : radius_(radius) {}
  float radius_;
};

}  // namespace qor::gfx
