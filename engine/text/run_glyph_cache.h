// What HarfBuzz gave for shaping a run, in font units, and the few long
// runs of late kept by the text service, so that a run shaped again with
// the same font, direction, features and bytes (the text laid out at
// another font size or width, measured and then placed) costs no HarfBuzz
// call: shaping is by far the largest part of laying out a long text, and
// its result does not depend on the font size (the font is shaped at its
// own units and the run scales the result).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/text/run_glyphs.h"

namespace qor::text {

struct TextShapeData;

namespace harfbuzz {

// What a run's shaping depends on besides its font record: the bytes of the
// run with the context around it that HarfBuzz reads, where the run lies in
// the text, its direction and its features.
struct RunGlyphKey {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t windowStart = 0;  // where `window` starts in the text
  std::string_view window;       // the run's bytes with their context
  std::uint8_t direction = 0;    // hb_direction_t
  std::uint32_t features = 0;    // one bit per feature value, in order
};

class RunGlyphCache {
 public:
  // Runs shorter than this are shaped anew: keeping them costs about what
  // shaping them does.
  static constexpr std::int32_t kMinimumBytes = 4096;
  // The glyphs kept in all, at most: the glyphs of a few long texts.
  static constexpr std::size_t kGlyphBudget = std::size_t(1) << 21;

  // The glyphs stored for the font and key, or null.
  std::shared_ptr<const RunGlyphs> find(const std::shared_ptr<TextShapeData>& font, const RunGlyphKey& key) const;
  // Keeps the glyphs (with the font record, so that no other record takes
  // its place) while the budget allows, the oldest going first.
  void store(const std::shared_ptr<TextShapeData>& font, const RunGlyphKey& key,
             std::shared_ptr<const RunGlyphs> glyphs);
  // Drops the glyphs of the fonts `kept` does not keep.
  void dropFontsExcept(const std::function<bool(const TextShapeData*)>& kept);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<TextShapeData> font;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t windowStart = 0;
    std::string window;
    std::uint8_t direction = 0;
    std::uint32_t features = 0;
    std::shared_ptr<const RunGlyphs> glyphs;
  };
  std::deque<Entry> entries_;  // oldest first
  std::size_t glyphCount_ = 0;
};

}  // namespace harfbuzz
}  // namespace qor::text
