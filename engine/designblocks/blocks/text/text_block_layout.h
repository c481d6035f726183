// Laying out the text of text blocks: the shaping request made from a
// block's text props and the text service's three layout steps in the
// block's frame.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/text/text_service.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

// Side lengths at or above this count as unbounded.
inline constexpr float kUnboundedTextSide = 1000000.0f;

// Where lines sit and which way an automatically sized block grows, as a
// fraction of the free width or height: horizontally Right 1, Center 0.5,
// else 0; vertically Bottom 1, Center 0.5, else (Top, and values no
// document should hold) 0.
float horizontalAlignmentFactor(types::HorizontalTextAlignment alignment);
float verticalAlignmentFactor(types::VerticalTextAlignment alignment);

struct TextShapingResult {
  text::TextShapingRequest request;
  // Never null; shared with the shaped-text cache.
  std::shared_ptr<const text::ShapedTextBlock> shaped;
};

// The description of the block's text: the resolved text when the block
// has one (else its props' text), one run per style run (one run over the
// whole text when there are none), the last run covering the end of the
// text; font sizes from points into the scene's design unit, scaled by
// `fontScale`; fonts that are not loaded replaced by the default font (the
// resolved runs already carry the fallback and emoji fonts). The block must
// have Text.
text::TextShapingRequest buildTextShapingRequest(core::ServiceRegistry& services, ecs::Entity block, float fontScale,
                                                 bool finalPass);

// Shapes the block's text for the size (through the shaped-text cache when
// the registry has one). A width or height of kUnboundedTextSide or more,
// or NaN, is unbounded; an unbounded width does not wrap.
TextShapingResult shapeTextBlock(core::ServiceRegistry& services, ecs::Entity block, bool finalPass, float width,
                                 float height, float fontScale = 1.0f);

}  // namespace qor::designblocks
