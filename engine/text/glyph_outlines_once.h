// The outlines of the glyphs that one look at many texts takes (an
// underlayer's outline of a page's texts), each taken from its font once
// however often and at whatever sizes the texts show it: a menu page of 80
// paragraphs took every letter's outline from its font again for each of
// its thousands of uses. An outline is kept in its font's units
// (glyphOutlineInFontUnits), together with whether the glyph has ink
// without one, and placed by its caller; the outlines at the sizes the
// texts show them, with their bounds, are kept as well (a glyph's outline
// sized and bounded for each of its uses took most of the look).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <utility>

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
    // glyphOutlineInFontUnits(run, glyph).
    gfx::Path path;
    // Whether the glyph has ink without an outline (a picture's).
    bool inkWithoutOutline = false;
  };

  // The outline of `glyph` of the run's font: the one taken for it before,
  // else one taken now (valid until the next call where more than
  // kMaxOutlines are asked for).
  const Outline& of(const ShapedRun& run, std::uint32_t glyph);

  struct Sized {
    // Each point p of of(run, glyph).path at sizedGlyphPoint(p, scale).
    gfx::Path path;
    // path.bounds().
    gfx::Rect bounds;
  };

  // The outline of `glyph` of the run's font at `scale`: the one made for
  // them before, else one made now (valid as of() gives).
  const Sized& sizedOf(const ShapedRun& run, std::uint32_t glyph, float scale);

 private:
  std::map<std::pair<const hb_font_t*, std::uint32_t>, Outline> outlines_;
  // By font, glyph and the bits of the scale.
  std::map<std::tuple<const hb_font_t*, std::uint32_t, std::uint32_t>, Sized> sized_;
  // The fonts of the keys, kept so that none of them is freed and its
  // address taken by another while the outlines are kept.
  std::map<const hb_font_t*, std::shared_ptr<TextShapeData>> fonts_;
  Outline latest_;
  Sized latestSized_;
};

}  // namespace qor::text
