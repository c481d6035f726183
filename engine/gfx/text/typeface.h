// Typefaces on FreeType: a font file's face, shared, with its variation
// axes; glyph outlines come out as paths so that text keeps subpixel
// positions and is filled like any other shape.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// An OpenType tag such as 'wght' as a 32-bit number.
constexpr std::uint32_t fontTag(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
         std::uint32_t(std::uint8_t(c)) << 8 | std::uint32_t(std::uint8_t(d));
}

struct VariationAxis {
  std::uint32_t tag = 0;
  float minimum = 0, defaultValue = 0, maximum = 0;
};

struct VariationCoordinate {
  std::uint32_t axis = 0;
  float value = 0;
};

class Typeface {
 public:
  // Face `index` of the font file; the typeface shares the bytes (FreeType
  // reads them in place). Nothing for bytes FreeType cannot read or that
  // HarfBuzz's sanitizer refuses (isUsableFontFile).
  static std::shared_ptr<const Typeface> makeFromData(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int index = 0);
  // The same over `bytes` that `owner` keeps alive (shared, not copied).
  static std::shared_ptr<const Typeface> makeFromData(std::shared_ptr<const void> owner,
                                                      std::span<const std::uint8_t> bytes, int index = 0);
  ~Typeface();

  // A typeface of the same file at the given design position; coordinates
  // of axes the font lacks are ignored and values are clamped to each
  // axis's range. Nothing when the font has no variation axes.
  std::shared_ptr<const Typeface> makeClone(std::span<const VariationCoordinate> position) const;

  std::string familyName() const;
  int unitsPerEm() const;
  int glyphCount() const;
  const std::vector<VariationAxis>& axes() const { return axes_; }
  // The design position of every axis, in axis order.
  const std::vector<VariationCoordinate>& position() const { return position_; }

  // The glyph of a code point; 0 (the missing glyph) when there is none.
  std::uint16_t glyphForChar(char32_t c) const;
  // The outline at `size` pixels per em, origin on the baseline, y down.
  Path glyphPath(std::uint16_t glyph, float size) const;
  // The horizontal advance at `size` pixels per em.
  float glyphAdvance(std::uint16_t glyph, float size) const;

 private:
  struct Impl;
  Typeface() = default;
  // Declared before the face so that the bytes outlive it.
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
  std::unique_ptr<Impl> impl_;
  int index_ = 0;
  std::vector<VariationAxis> axes_;
  std::vector<VariationCoordinate> position_;
};

// A typeface at a size.
class Font {
 public:
  Font(std::shared_ptr<const Typeface> typeface, float size) : typeface_(std::move(typeface)), size_(size) {}
  const std::shared_ptr<const Typeface>& typeface() const { return typeface_; }
  float size() const { return size_; }
  // The outlines of `text` (UTF-32) laid out along the baseline from
  // `origin` by the glyph advances, as one path.
  Path textPath(std::u32string_view text, glm::vec2 origin) const;
  float measure(std::u32string_view text) const;

 private:
  std::shared_ptr<const Typeface> typeface_;
  float size_;
};

}  // namespace qor::gfx
