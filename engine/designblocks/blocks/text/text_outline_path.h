// The outline of the glyphs a text block draws, as one path, for cut-outs,
// contours and combining.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/path.h"

namespace qor::text {
class GlyphOutlinesOnce;
}  // namespace qor::text

namespace qor::designblocks {

// The outline of the glyphs the text block draws, in the block's own
// coordinates (its frame from (0, 0), y down), with the winding fill rule:
// the union of the glyph outlines of the lines drawing shows
// (text_hidden_lines.h), or the glyphs placed along the path for text on a
// path; an empty path for text without glyphs. None when the block has no
// text, resolved text or frame, without a text service, for text on a path
// whose path layout has not measured yet, and when a glyph is drawn as a
// picture (a colour emoji) that has no outline. Not `merged`: the glyphs'
// outlines as they are (text::textOutlinePath), for a caller that unites
// them itself. Off a path the glyphs' outlines are taken from `outlines`
// where given (a caller's for many texts).
std::optional<gfx::Path> getTextOutlinePath(core::ServiceRegistry& services, ecs::Entity block, bool merged = true,
                                            text::GlyphOutlinesOnce* outlines = nullptr);

}  // namespace qor::designblocks
