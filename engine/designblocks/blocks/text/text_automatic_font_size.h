// The automatic font size of a text block with a fixed frame: the largest
// scale of its font sizes (within the block's minimum and maximum) at which
// every line fits the frame, found by bisection after layout. The scale is
// kept on the block for drawing and the other readers of the laid-out text.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

// The scale of the block's font sizes that layout chose; 1 when absent.
struct TextFontScale {
  float scale = 1.0f;
  bool operator==(const TextFontScale&) const = default;
};

// The last search of a block: its inputs (the description at scale 1 and
// the frame) and its result. An unchanged block costs one comparison.
struct TextFontScaleSearch {
  text::TextShapeCacheKey key;
  float scale = 1.0f;
};

// At most this many trial layouts per search.
inline constexpr int kMaxFontScaleTrials = 20;

// The scale for the frame of width x height (design units): 1 when the
// block does not size its font automatically or a side of it is automatic;
// otherwise the largest scale within [max(minimum, 0.001) / fontSize,
// min(height / tallest line, maximum / fontSize)] (and not above 1 when
// the text does not fit at its own size) that fits, to 0.1 / fontSize. The
// search is remembered on the block (TextFontScaleSearch).
float automaticFontScale(core::ServiceRegistry& services, ecs::Entity block, float width, float height);

// The scale the block's text is drawn and measured with.
float textFontScaleOf(core::ServiceRegistry& services, ecs::Entity block);

// The block's text as it is drawn: shaped in its laid-out frame at the
// scale layout chose, which is what every question about its lines reads.
// Null for a block without text or frame, or without a text service.
std::shared_ptr<const text::ShapedTextBlock> shapeTextAsDrawn(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
