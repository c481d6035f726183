// The outlines of the glyphs that one look at many texts takes (an
// underlayer's outline of a page's texts), each taken from its font once
// however often the texts show it: a menu page of 80 paragraphs took every
// letter's outline from its font again for each of its thousands of uses.
// An outline is kept as glyphOutline gives it, together with whether the
// glyph has ink without one, and placed by its caller as a fresh one is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "engine/gfx/core/path.h"

struct hb_font_t;

namespace qor::text {

struct ShapedRun;
struct TextShapeData;

class GlyphOutlinesOnce {
 public:
  // At most this many outlines are kept (a script of many thousands of
  // glyphs); past them an outline is taken for each use.
  static constexpr std::size_t kMaxOutlines = 4096;

  struct Outline {
    // glyphOutline(run, glyph).
    gfx::Path path;
    // Whether the glyph has ink without an outline (a picture's).
    bool inkWithoutOutline = false;
  };

  // The outline of `glyph` at the run's font and size: the one taken for
  // it before, else one taken now.
  const Outline& of(const ShapedRun& run, std::uint32_t glyph);

 private:
  // The font, the size (its glyph scale's bits) and the glyph.
  using Key = std::tuple<const hb_font_t*, std::uint32_t, std::uint32_t>;
  std::map<Key, Outline> outlines_;
  // The fonts of the keys, kept so that none of them is freed and its
  // address taken by another while the outlines are kept.
  std::map<const hb_font_t*, std::shared_ptr<TextShapeData>> fonts_;
  Outline latest_;
};

}  // namespace qor::text
