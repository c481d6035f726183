/*
 * Keeps one picture per pair of font pointer and glyph number, and makes it from the PNG bytes on
 * a miss. The bytes are not part of the key, so a font must stay alive while its pictures are in
 * use here.
 */
#include "engine/text/color_glyph_pictures.h"

#include <vector>

#include "engine/gfx/codec/encoded_image.h"

namespace qor::text {

namespace {

std::shared_ptr<const gfx::Image> pictureFrom(std::span<const std::uint8_t> png) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(png.begin(), png.end());
  auto image = gfx::makeImageFromEncoded(std::move(bytes));
  return image ? std::shared_ptr<const gfx::Image>(*std::move(image)) : nullptr;
}

}  // namespace

std::shared_ptr<const gfx::Image> ColorGlyphPictures::pictureOf(const hb_font_t* font, std::uint32_t glyph,
                                                                std::span<const std::uint8_t> png) {
  const auto key = std::make_pair(font, glyph);
  if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
  auto picture = pictureFrom(png);
  // Null is kept as well, so a broken PNG is not tried again. Nothing is evicted once the map is
  // full.
  if (pictures_.size() < kMaxPictures) pictures_.emplace(key, picture);
  return picture;
}

}  // namespace qor::text
