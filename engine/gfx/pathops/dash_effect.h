// Dashing: alternating on and off lengths along every contour.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/gfx/pathops/effect.h"

namespace qor::gfx {

class DashPathEffect final : public PathEffect {
 public:
  // Nothing for intervals that cannot dash: fewer than two or an odd count,
  // a negative or non-finite value, or a sum that is not above 0. `phase`
  // shifts the pattern's start along each contour (taken modulo its
  // length; negative phases count from the end).
  static std::shared_ptr<DashPathEffect> make(std::span<const float> intervals, float phase);

  // The dashes, or nothing when the path would need more than
  // `kMaxDashCount` of them (the path is then drawn undashed). A dash of
  // length 0 is a step of a hundred-thousandth of its point's magnitude
  // along the contour, which a round cap draws as a dot and a square cap
  // as a square standing along the contour.
  std::optional<Path> filterPath(const Path& path, float resScale) const override;

  // Whether filterPath dashes `path` (it gives no more than kMaxDashCount
  // dashes along it).
  bool dashesWithinLimit(const Path& path, float resScale) const;

  static constexpr double kMaxDashCount = 1000000;

  const std::vector<float>& intervals() const { return intervals_; }
  float phase() const { return phase_; }

 private:
  DashPathEffect(std::vector<float> intervals, float phase, float length)
      : intervals_(std::move(intervals)), phase_(phase), length_(length) {}
  std::vector<float> intervals_;
  float phase_;
  float length_;
};

}  // namespace qor::gfx
