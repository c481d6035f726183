// Drawing a text block: its background box, its glyphs in the run colours
// with their decorations and stroke, and its list markers, in the block's
// frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/types/color.h"

namespace qor::gfx {
class Matrix;
}  // namespace qor::gfx

namespace qor::designblocks {

// How the scene drawing turns engine colours (CMYK, spot colours) into the
// colours drawn.
using TextColorResolver = std::function<gfx::Color4f(const types::Color&)>;

// The hairline colour of the path of a selected text on a path (ARGB).
inline constexpr std::uint32_t kTextPathOutlineColor = 0xff3355ff;

// Lays the block's text out in its frame (DesignBlockFrame dimensions) and
// draws it: its background box, its drop shadow, then its text (with the
// lines outside the frame while the text is edited, text_hidden_lines.h).
// `transform` maps the frame's space (origin at its top-left corner, y
// down, design units) onto the canvas. `pdfPage` tells that the canvas is
// a PDF page, where translucent text knocks glyph-shaped holes in its
// background box. Outside exports (`exporting` false) a selected text on a
// path also shows where its path lies. In the masking pass of a colour-mask
// export (`maskedColor` set) a fill or background of that colour draws the
// text without antialiasing and the background white (text_color_mask.h).
// Blocks without Text draw nothing.
void drawTextBlock(core::ServiceRegistry& services, ecs::Entity block, gfx::Canvas& canvas, const gfx::Matrix& transform,
                   const TextColorResolver& resolveColor = {}, bool pdfPage = false, bool exporting = false,
                   const std::optional<types::Color>& maskedColor = std::nullopt);

}  // namespace qor::designblocks
