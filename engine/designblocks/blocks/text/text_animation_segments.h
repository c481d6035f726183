// The segments an animated text block is drawn in: when the block's overrides
// hand a text animation to the text drawing, each line, word or glyph is a
// unit with its own progress on the staggered schedule, evaluated by the
// animation's type and drawn with the transform, opacity, blur, clip and
// swipe block that the evaluation wrote.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/designblocks/blocks/text/text_block_drawing.h"
#include "engine/text/text_run_segments.h"

namespace qor::animation {
struct AnimationOverrides;
}
namespace qor::text {
class ShapedTextBlock;
}

namespace qor::designblocks {

// A unit's geometry and the block values its look is taken against.
struct TextUnitFrame {
  glm::vec2 pivot{0.0f, 0.0f};      // the unit's top-left corner in the frame's space (y down)
  glm::vec2 reference{0.0f, 0.0f};  // the same point in the block's parent space
  glm::vec2 size{0.0f, 0.0f};
};
struct TextUnitBase {
  glm::mat4 parentToLocal{1.0f};    // the inverse of the block's LocalToParent
  float rotation = 0.0f;            // the block's own rotation, radians
  glm::vec2 scale{1.0f, 1.0f};      // the block's own scale
  glm::vec4 outsets{0.0f};          // left, top, right, bottom: the box of clip and swipe grows by them
};

// The look of one unit from the overrides its evaluation wrote: moved by
// the overridden position's displacement (taken into the frame's space),
// turned by the overridden rotation less the block's and scaled by the
// overridden scale relative to the block's, about the unit's pivot; the
// overridden opacity, blur, clip rectangle and swipe block.
text::TextSegmentLook textUnitLook(const animation::AnimationOverrides& overrides, const TextUnitFrame& unit,
                                 const TextUnitBase& base, const TextColorResolver& resolveColor);

// The segment source that draws the block's text unit by unit, or an empty
// one when the block's overrides hand no text animation to the text drawing
// (or the animation's type is not registered).
text::TextRunSegmentSource textAnimationSegments(core::ServiceRegistry& services, ecs::Entity block,
                                             const text::ShapedTextBlock& shaped,
                                             const TextColorResolver& resolveColor);

}  // namespace qor::designblocks
