// The dashes of a stroke, fitted to the closed contours they run round:
// on a closed contour (on every contour when force-fitted) the dash list is
// scaled so that a whole number of its periods fills the contour, and the
// dash that starts the contour closes seamlessly onto the one that ends it;
// a contour shorter than half a period is left out; and where the list has
// only dots, dots closer than 1.1 times the stroke's width to the one
// before (the last also to the first) are left out. Open contours take the
// list as it is. Every drawing of a stroke (pictures, PDF, SVG) and its hit
// region dash through the one effect, so that all put its dashes down alike.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/effect.h"

namespace qor::compute {

class StrokeDashEffect final : public gfx::PathEffect {
 public:
  // Nothing for a list that cannot dash (as gfx::DashPathEffect::make
  // refuses it). `width` is the stroke's own width (not the doubled width
  // of an Inner or Outer stroke), for the spacing of dots.
  static std::shared_ptr<StrokeDashEffect> make(const std::vector<float>& intervals, float phase, float width,
                                                bool forceFit);

  // The dashes, or nothing where they would be more than
  // gfx::DashPathEffect::kMaxDashCount (the path is then drawn undashed).
  std::optional<gfx::Path> filterPath(const gfx::Path& path, float resScale) const override;

  const std::vector<float>& intervals() const { return intervals_; }

 private:
  StrokeDashEffect(std::vector<float> intervals, float phase, float width, bool forceFit)
      : intervals_(std::move(intervals)), phase_(phase), width_(width), forceFit_(forceFit) {}
  std::vector<float> intervals_;
  float phase_;
  float width_;
  bool forceFit_;
};

// The dash list `intervals` as it runs round a closed contour of `length`:
// scaled so that the nearest whole number of periods (at least one) fills
// it. Nothing where the contour is shorter than half a period (it draws no
// dash). A list of dots (on lengths summing to 0.001 or less) stays as it
// is.
std::optional<std::vector<float>> fittedIntervals(const std::vector<float>& intervals, double length);

}  // namespace qor::compute
