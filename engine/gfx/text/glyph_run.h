// A run of positioned glyphs of one font at one size, with the text they
// show and their outlines. Canvases that draw onto pixels fill the outlines
// (glyphs keep their subpixel positions); document canvases write the
// glyphs themselves with their text, so that the text stays selectable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {

// The bytes of a font file and the face and design-axis values to use.
struct GlyphRunFont {
  // Where the file came from, for messages.
  std::string uri;
  std::shared_ptr<const std::byte[]> data;
  std::uint32_t size = 0;
  std::uint32_t faceIndex = 0;
  // (axis tag, value) pairs, for example ('wght', 600).
  std::vector<std::pair<std::uint32_t, float>> variations;
};

// The outlines of single glyphs of one font at one size, for canvases that
// keep glyphs apart (a raster canvas draws them from its glyph masks).
class GlyphOutlines {
 public:
  virtual ~GlyphOutlines() = default;
  // The glyph's outline with its pen origin at (0, 0): user space, y down,
  // winding fill; empty for a glyph without ink.
  virtual Path outline(std::uint32_t glyph) const = 0;
};

// Invariant: `glyphs`, `positions` and `clusters` have the same length;
// every cluster is a byte offset into `text`; `outlines` is the union of the
// glyphs' outlines at their positions (user space, y down, winding fill).
// A run may leave `outlines` out when it has `glyphOutlines`: the union is
// then made from them where a canvas needs it.
struct GlyphRun {
  const GlyphRunFont* font = nullptr;  // null: only the outlines can be drawn
  float fontSize = 0.0f;               // user units per em
  std::span<const std::uint32_t> glyphs;
  std::span<const glm::vec2> positions;  // baseline origins, user space
  std::span<const std::uint32_t> clusters;
  std::string_view text;  // UTF-8: the characters these glyphs show
  const Path* outlines = nullptr;
  const GlyphOutlines* glyphOutlines = nullptr;

  // `outlines`, or the union made from `glyphOutlines` (empty without
  // either).
  Path outlinePath() const;
  // Whether the run puts down ink: `outlines` is not empty, or one of the
  // single glyphs' outlines is not (asked glyph by glyph up to the first
  // with ink, without making their union).
  bool hasInk() const;
};

}  // namespace qor::gfx
