// A rounded rectangle: a sorted rectangle and the radii of its four corners
// (top-left, top-right, bottom-right, bottom-left).
//
// Invariant: the rectangle is sorted and finite; every corner has both radii
// above 0 or both exactly 0; the radii of two corners along one side add up
// to no more than that side. An empty rectangle has all radii 0.
#pragma once

#include <array>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

class RRect {
 public:
  RRect() = default;

  // The radii are made usable the way `Path::addRoundRect` does it: a corner
  // with a radius that is not finite or not above 0 becomes square, and
  // radii that do not fit are all scaled down by one common factor. A
  // rectangle that is not finite becomes empty.
  static RRect make(const Rect& rect, const std::array<CornerRadii, 4>& radii);
  static RRect makeRectXY(const Rect& rect, float rx, float ry);
  static RRect makeOval(const Rect& rect);

  const Rect& rect() const { return rect_; }
  const std::array<CornerRadii, 4>& radii() const { return radii_; }

  bool isEmpty() const { return rect_.isEmpty(); }
  // No rounded corner.
  bool isRect() const;
  // Every corner is rounded by half the width and half the height.
  bool isOval() const;

  // True when `p` lies inside or on the edge.
  bool contains(glm::vec2 p) const;

  Path toPath(PathDirection dir = PathDirection::Clockwise) const;

  // The rounded rectangle grown by `d` on every side (shrunk for negative
  // values), radii grown alike; rounded corners stay rounded.
  RRect outset(float d) const;

  bool operator==(const RRect&) const = default;

 private:
  Rect rect_;
  std::array<CornerRadii, 4> radii_{};
};

}  // namespace qor::gfx
