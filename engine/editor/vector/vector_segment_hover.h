// The segment of the edited path under the pointer: found each pass in
// screen space, highlighted, and given the midpoint handles that split,
// move or bend it (an invisible one that follows the pointer along the
// segment and a visible one at its middle).
#pragma once

#include <cstdint>
#include <limits>

#include <glm/vec2.hpp>

#include "engine/editor/vector/cubic_closest_point.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"
#include "engine/model/editor/vector_edit_components.h"

namespace qor::editor {

struct VectorEditTransforms;
struct VectorPathSegment;

class VectorSegmentHoverSystem final : public entities::System<VectorSegmentHoverSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

// The nearest segment; `closest` is that of the best curved segment, if one
// won.
struct VectorSegmentHit {
  std::int32_t contourIndex = -1;
  std::int32_t startNodeIndex = -1;
  float distance = std::numeric_limits<float>::max();
  CubicClosestPoint closest{{0.0f, 0.0f}, 0.5f, 0.0f};
};

// Segments whose screen box, widened by `threshold`, misses the pointer are
// not measured; of equally near segments the first wins.
VectorSegmentHit findVectorSegmentUnderPointer(const VectorEditPathData& data, const VectorEditTransforms& transforms,
                                               glm::vec2 pointer, float threshold);

struct VectorSegmentPoint {
  glm::vec2 point{0.0f, 0.0f};
  float t = 0.0f;
};

// The hovered point on the segment: for a curve the given one, for a line
// the pointer's projection, its parameter linear on screen.
VectorSegmentPoint projectPointerOntoVectorSegment(const VectorPathSegment& segment,
                                                   const VectorEditTransforms& transforms, glm::vec2 pointer,
                                                   VectorSegmentPoint closest);

// Where the visible midpoint handle goes: the hovered point when adding
// nodes, else the middle of the segment.
VectorSegmentPoint getVectorMidpointHandlePoint(const VectorPathSegment& segment,
                                                const VectorEditTransforms& transforms, VectorSegmentPoint hovered,
                                                bool addMode);

}  // namespace qor::editor
