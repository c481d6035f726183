// The per-frame resolution of a text block's Text into the ResolvedTextData
// that layout and drawing read: text colour, variables substituted (kept as
// written while the text is edited), runs moved onto the resolved text and
// split by the fonts that can show each character (fallback and emoji
// fonts), letter cases applied.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::designblocks {

// The block must have Text. May bring the fill render block in step with
// the block's FillColor (see resolveTextFillColor).
ResolvedTextData resolveTextData(core::ServiceRegistry& services, ecs::Entity block);

// Whether a font of the resolved text (the block's own, a run's or the
// default font) is still loading.
bool textFontsPending(core::ServiceRegistry& services, const Text& props, const ResolvedTextData& resolved);

// Whether the block names its own font and every resolved run names a
// font, and all of them are loaded.
bool textFontsReady(core::ServiceRegistry& services, const Text& props, const ResolvedTextData& resolved);

}  // namespace qor::designblocks
