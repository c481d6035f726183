/*
 * Produces filter results by computing every pixel of an output rectangle, either from a shader or
 * by blending the results of two input filters. Both filters first narrow the needed area, return
 * nothing if it is empty, and allocate a bitmap of just that size. The result carries the
 * rectangle's top-left corner as its origin, which ties bitmap pixels back to the coordinates of
 * `needed`.
 */
#include "engine/gfx/effects/shader_image_filter.h"

#include <algorithm>

#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

namespace {
// Alpha is in the top byte, then red, green and blue: 0x80400000 gives a = 128/255, r = 64/255 and
// no green or blue.
Color4f filterColorFromWord(std::uint32_t w) {
  return {((w >> 16) & 0xff) / 255.0f, ((w >> 8) & 0xff) / 255.0f, (w & 0xff) / 255.0f, (w >> 24) / 255.0f};
}
// Writes the word low byte first by shifting, so the byte order in memory does not depend on the
// host.
void store(std::uint8_t* d, const Color4f& c) {
  const std::uint32_t o = c.toARGB();
  d[0] = std::uint8_t(o), d[1] = std::uint8_t(o >> 8), d[2] = std::uint8_t(o >> 16), d[3] = std::uint8_t(o >> 24);
}
}  // namespace

std::shared_ptr<const ShaderImageFilter> ShaderImageFilter::make(std::shared_ptr<const Shader> shader, float alpha,
                                                                 std::optional<Rect> crop) {
  if (!shader) return nullptr;
  // Alpha is clamped to 0..1, so 1.5 acts as 1.
  return std::shared_ptr<const ShaderImageFilter>(new ShaderImageFilter(std::move(shader), std::clamp(alpha, 0.0f, 1.0f), crop));
}

std::optional<FilterResult> ShaderImageFilter::filter(const Pixmap&, glm::ivec2, const Matrix& ctm,
                                                      const FilterRect& needed) const {
  FilterRect out = needed;
  // The crop is in user space and `needed` in device pixels, so the crop goes through the matrix
  // before the two are intersected.
  if (crop_) out = intersect(out, deviceBounds(ctm, crop_->left, crop_->top, crop_->right, crop_->bottom));
  const auto inverse = ctm.invert();
  // A matrix without an inverse gives no way back from pixels to the shader's space, so nothing is
  // painted.
  if (out.empty() || !inverse) return std::nullopt;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(out.width(), out.height()));
  if (!bitmap) return std::nullopt;
  for (int y = out.y0; y < out.y1; ++y) {
    // Rows count from out.y0: for {10, 20, 14, 22} the bitmap is 4 by 2, and y = 21 is its second
    // row.
    std::uint8_t* d = bitmap->data() + std::size_t(y - out.y0) * bitmap->rowBytes();
    for (int x = out.x0; x < out.x1; ++x, d += 4) {
      // Samples at the pixel's centre, hence the half-pixel offset, mapped back into user space.
      const Color4f c = shader_->colorAt(inverse->mapPoint({x + 0.5f, y + 0.5f}));
      // The bitmap is premultiplied, so alpha_ scales the colour channels along with the alpha.
      store(d, {c.r * alpha_, c.g * alpha_, c.b * alpha_, c.a * alpha_});
    }
  }
  return FilterResult{std::move(*bitmap), {out.x0, out.y0}};
}

std::shared_ptr<const BlendImageFilter> BlendImageFilter::make(std::shared_ptr<const Blender> blender,
                                                               std::shared_ptr<const ImageFilter> background,
                                                               std::shared_ptr<const ImageFilter> foreground) {
  if (!blender) blender = Blender::mode(BlendMode::SrcOver);
  return std::shared_ptr<const BlendImageFilter>(
      new BlendImageFilter(std::move(blender), std::move(background), std::move(foreground)));
}

std::optional<FilterResult> BlendImageFilter::filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                                     const FilterRect& needed) const {
  // Both inputs are asked for the same area, and either may come back with nothing.
  auto bg = evaluateInput(background_.get(), src, origin, ctm, needed);
  auto fg = evaluateInput(foreground_.get(), src, origin, ctm, needed);
  // With a background of {0, 0, 10, 10}, a foreground of {5, 5, 20, 20} and {0, 0, 15, 15} needed,
  // the union {0, 0, 20, 20} is cut to {0, 0, 15, 15}.
  FilterRect out = intersect(unite(bg ? bg->bounds() : FilterRect{}, fg ? fg->bounds() : FilterRect{}), needed);
  if (out.empty()) return std::nullopt;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(out.width(), out.height()));
  if (!bitmap) return std::nullopt;
  for (int y = out.y0; y < out.y1; ++y) {
    std::uint8_t* d = bitmap->data() + std::size_t(y - out.y0) * bitmap->rowBytes();
    for (int x = out.x0; x < out.x1; ++x, d += 4) {
      // An input without a result counts as an empty colour, so the blender still runs for each
      // pixel.
      const Color4f b = bg ? filterColorFromWord(bg->at(x, y)) : Color4f{};
      const Color4f f = fg ? filterColorFromWord(fg->at(x, y)) : Color4f{};
      store(d, blender_->blend(f, b));
    }
  }
  return FilterResult{std::move(*bitmap), {out.x0, out.y0}};
}

}  // namespace qor::gfx
