#include "engine/types/appearance.h"

#include <algorithm>
#include <limits>

namespace qor::types {

namespace {

// `factor` times `width`, kept within the float range: a dash of the
// largest float draws as an endless one would, and stays a length that a
// document keeps.
float times(float factor, float width) {
  constexpr double largest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(static_cast<double>(factor) * width, -largest, largest));
}

}  // namespace

std::vector<float> defaultDashPattern(StrokeStyle style, float width) {
  switch (style) {
    case StrokeStyle::Dashed:
      return {times(2.0f, width), times(2.0f, width)};
    case StrokeStyle::DashedRound:
      return {width, times(3.0f, width)};
    case StrokeStyle::Dotted:
      return {0.0f, times(2.0f, width)};
    case StrokeStyle::LongDashed:
      return {times(4.0f, width), times(4.0f, width)};
    case StrokeStyle::LongDashedRound:
      return {times(3.0f, width), times(5.0f, width)};
    case StrokeStyle::Solid:
      break;
  }
  return {};
}

StrokePosition drawnPosition(const Stroke& stroke) {
  switch (stroke.position) {
    case StrokePosition::Inner:
    case StrokePosition::Outer:
      return stroke.position;
    case StrokePosition::Center:
      break;
  }
  return StrokePosition::Center;
}

void fillInDashPattern(Stroke& stroke) {
  if (stroke.style != StrokeStyle::Solid && stroke.dashArray.empty()) {
    stroke.dashArray = defaultDashPattern(stroke.style, stroke.width);
  }
}

}  // namespace qor::types
