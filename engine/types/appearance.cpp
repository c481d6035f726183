#include "engine/types/appearance.h"

namespace qor::types {

std::vector<float> defaultDashPattern(StrokeStyle style, float width) {
  switch (style) {
    case StrokeStyle::Dashed:
      return {2.0f * width, 2.0f * width};
    case StrokeStyle::DashedRound:
      return {width, 3.0f * width};
    case StrokeStyle::Dotted:
      return {0.0f, 2.0f * width};
    case StrokeStyle::LongDashed:
      return {4.0f * width, 4.0f * width};
    case StrokeStyle::LongDashedRound:
      return {3.0f * width, 5.0f * width};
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
