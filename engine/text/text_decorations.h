// Underline, strikethrough and overline of shaped text, drawn run by run
// after the run's glyphs. The underline leaves gaps where glyph ink crosses
// it (skip ink); trailing white space at the end of a line and ranges made
// only of emoji are not decorated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::text {

class ShapedTextBlock;
struct TextLine;
struct ShapedRun;

enum TextDecorationLine : std::uint8_t { kUnderline = 1, kStrikethrough = 2, kOverline = 4 };
enum class TextDecorationStyle : std::uint8_t { Solid = 0, Double = 1, Dotted = 2, Dashed = 3, Wavy = 4 };

// The decoration of the bytes [start, end) of the text.
struct TextDecoration {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::uint8_t lines = 0;  // TextDecorationLine bits
  std::uint8_t style = 0;  // TextDecorationStyle; other values draw nothing
  std::optional<gfx::Color4f> underlineColor;  // none: the glyphs' colour
  float thickness = 1.0f;        // times the font's underline thickness (underline only)
  float underlineOffset = 0.0f;  // the underline sits at the font's position times (1 + this)
  bool skipInk = true;
};

// A gap along x: (start, end).
using DecorationGap = std::pair<float, float>;

// Draws the decorations that reach into the run. `origin` is the run's
// origin on the canvas (y down, on the baseline); `paint` is the glyphs'
// paint; `line` the run's line, or null (then trailing white space counts
// as text).
void drawTextDecorations(gfx::Canvas& canvas, std::span<const TextDecoration> decorations,
                         const ShapedTextBlock& block, const ShapedRun& run, const TextLine* line, glm::vec2 origin,
                         const gfx::Paint& paint);

// One decoration line from x to x + width with its top edge at y, in the
// style, leaving out the gaps (relative to x, sorted, not overlapping).
void drawDecorationLine(gfx::Canvas& canvas, float x, float y, float width, float thickness, std::uint8_t style,
                        const gfx::Paint& paint, std::span<const DecorationGap> gaps);

// Whether the well-formed UTF-8 character starting at `offset` is white
// space (ICU); false past the end and for ill-formed or cut-off bytes.
bool isWhitespaceAt(const std::string& text, std::int32_t offset);

}  // namespace qor::text
