// The pictures of the colour glyphs that one drawing of a text shows (the
// PNG files an emoji font embeds), each made once however often the text
// shows its glyph: a long text of emoji decoded the same few pictures again
// for every glyph it drew, most of its export's time under the instrumented
// build. A picture decodes on its first draw and keeps its pixels (and the
// canvas's copies of them, which a document's canvas finds by the picture)
// for the draws after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "engine/gfx/core/gfx_fwd.h"

struct hb_font_t;

namespace qor::text {

class ColorGlyphPictures {
 public:
  // At most this many pictures are kept (about 70 kB of pixels each at the
  // sizes emoji fonts hold); past them a glyph's picture is made for each
  // draw.
  static constexpr std::size_t kMaxPictures = 256;

  // The picture of `glyph` of `font`, whose PNG file is `png`: the one made
  // for it before, else one made from a copy of `png`. Null where `png`
  // does not decode.
  std::shared_ptr<const gfx::Image> pictureOf(const hb_font_t* font, std::uint32_t glyph,
                                              std::span<const std::uint8_t> png);

 private:
  std::map<std::pair<const hb_font_t*, std::uint32_t>, std::shared_ptr<const gfx::Image>> pictures_;
};

}  // namespace qor::text
