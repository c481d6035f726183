// Stroke and drop shadow of a block.
#pragma once

#include <vector>

#include "engine/types/color.h"
#include "engine/types/float_bits.h"
#include "engine/types/enums.h"

namespace qor::types {

struct Stroke {
  bool enabled = false;
  Color color = makeSRGBColor(0.67f, 0.67f, 0.67f, 1.0f);
  float width = 4.0f;
  StrokeStyle style = StrokeStyle::Solid;
  StrokePosition position = StrokePosition::Center;
  StrokeCornerGeometry cornerGeometry = StrokeCornerGeometry::Miter;
  StrokeCap startCap = StrokeCap::Butt;
  StrokeCap endCap = StrokeCap::Butt;
  StrokeCap cap = StrokeCap::Butt;
  StrokeCap dashStartCap = StrokeCap::Butt;
  StrokeCap dashEndCap = StrokeCap::Butt;
  std::vector<float> dashArray;  // alternating dash and gap lengths
  float dashOffset = 0.0f;

  // Numbers by their bits (float_bits.h), as a document keeps them.
  bool operator==(const Stroke& other) const {
    return enabled == other.enabled && color == other.color && sameBits(width, other.width) &&
           style == other.style && position == other.position && cornerGeometry == other.cornerGeometry &&
           startCap == other.startCap && endCap == other.endCap && cap == other.cap &&
           dashStartCap == other.dashStartCap && dashEndCap == other.dashEndCap &&
           sameBits(dashArray, other.dashArray) && sameBits(dashOffset, other.dashOffset);
  }
};

// The dash pattern a style uses when a stroke carries none, as multiples of
// the stroke width (each at most the largest float); empty for Solid and
// for a number that names no style.
std::vector<float> defaultDashPattern(StrokeStyle style, float width);

// Where the stroke lies about the outline. A document may hold a number
// that names no position: such a stroke lies on the outline, as the
// default does. (Corner geometries and caps that name no value draw as the
// defaults Miter and Butt, styles as Solid.)
StrokePosition drawnPosition(const Stroke& stroke);

// A stroke that is not Solid and carries no dash pattern takes its style's
// pattern at its present width. A stroke read from a document is given it
// (a pattern written empty reads back as the style's), and so is one whose
// pattern is set empty: it then holds what a save and a load would give it.
void fillInDashPattern(Stroke& stroke);

struct DropShadow {
  bool enabled = false;
  Color color = makeSRGBColor(0.0f, 0.0f, 0.0f, 0.25f);
  float xOffset = 1.7677669525146484f;  // 2.5 along the diagonal
  float yOffset = 1.7677669525146484f;
  float xBlurRadius = 1.0f;
  float yBlurRadius = 1.0f;
  bool clip = false;

  // Numbers by their bits (float_bits.h), as a document keeps them.
  bool operator==(const DropShadow& other) const {
    return enabled == other.enabled && color == other.color && sameBits(xOffset, other.xOffset) &&
           sameBits(yOffset, other.yOffset) && sameBits(xBlurRadius, other.xBlurRadius) &&
           sameBits(yBlurRadius, other.yBlurRadius) && clip == other.clip;
  }
};

}  // namespace qor::types
