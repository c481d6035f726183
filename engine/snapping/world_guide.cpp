/*
 * Converts screen-space snap points into world-space guide lines, and picks the screen coordinate
 * at which the dragged element's segment along a guide is measured.
 */
#include "engine/snapping/world_guide.h"

namespace qor::snapping {

SnapLine worldGuide(const SnapPoint& p, const ToWorld& toWorld) {
  SnapLine line;
  line.point = toWorld.point(p.position);
  line.direction = toWorld.direction(p.axis);
  line.hasExtent = p.hasGuideSegment;
  if (p.hasGuideSegment) line.targetStart = toWorld.point(p.guideStart), line.targetEnd = toWorld.point(p.guideEnd);
  line.hasSourceExtent = p.hasElementSegment;
  if (p.hasElementSegment) line.sourceStart = toWorld.point(p.elementStart), line.sourceEnd = toWorld.point(p.elementEnd);
  line.isPageLine = p.isPageSnapPoint;
  line.isGridLine = p.isGridLine;
  line.isCenter = p.isCenterLine;
  line.isPoint = p.isPointSnap;
  return line;
}

// The comparison is exact, so any axis but (0, 1) counts as not along Y. A guide starting at (37,
// 0) with that axis gives 37 and true.
GuideAcross guideAcross(const SnapPoint& p) {
  const bool alongY = p.axis == glm::vec2(0.0f, 1.0f);
  return {alongY ? p.guideStart.x : p.guideStart.y, alongY};
}

}  // namespace qor::snapping
