/*
 * Draws a layer's blurred, coloured shadow at an offset, with the layer over it unless the shadow
 * alone is asked for, and shifts layers without a shadow. Both filters turn their offset into
 * whole device pixels, ask their input for the area that lands in the needed one, and move the
 * result by its origin, so no pixel is resampled.
 */
#include "engine/gfx/effects/drop_shadow_image_filter.h"

#include <cmath>

#include "engine/gfx/effects/blur_image_filter.h"

namespace qor::gfx {

namespace {
// Maps the offset as a vector, so the matrix's translation plays no part; the clamp keeps the
// rounded value within int.
glm::ivec2 deviceOffset(const Matrix& ctm, float dx, float dy) {
  const glm::vec2 v = ctm.mapVector({dx, dy});
  return {int(std::lround(std::clamp(v.x, -1e8f, 1e8f))), int(std::lround(std::clamp(v.y, -1e8f, 1e8f)))};
}
}  // namespace

std::shared_ptr<const DropShadowImageFilter> DropShadowImageFilter::make(float dx, float dy, float sigmaX, float sigmaY,
                                                                         const Color4f& color, bool shadowOnly,
                                                                         std::shared_ptr<const ImageFilter> input) {
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(sigmaX) || !std::isfinite(sigmaY) || sigmaX < 0 ||
      sigmaY < 0) {
    return nullptr;
  }
  return std::shared_ptr<const DropShadowImageFilter>(
      new DropShadowImageFilter(dx, dy, sigmaX, sigmaY, color, shadowOnly, std::move(input)));
}

std::optional<FilterResult> DropShadowImageFilter::filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                                          const FilterRect& needed) const {
  const glm::ivec2 off = deviceOffset(ctm, dx_, dy_);
  // Each sigma grows by the length of its mapped axis: under a scale of 2, a sigma of 3 becomes 6,
  // and the reach below is 3 * 6 + 1 = 19 pixels.
  const float sx = sigmaX_ * std::hypot(ctm[Matrix::kScaleX], ctm[Matrix::kSkewY]);
  const float sy = sigmaY_ * std::hypot(ctm[Matrix::kSkewX], ctm[Matrix::kScaleY]);
  const int rx = int(std::ceil(3 * sx)) + 1, ry = int(std::ceil(3 * sy)) + 1;
  // A shadow pixel at x reads the input around x - off.x. With needed x 0 to 100, an offset of 10
  // and a reach of 19, that is -29 to 109; the union keeps what the layer itself covers.
  const FilterRect inNeeded = unite(needed, {needed.x0 - off.x - rx, needed.y0 - off.y - ry, needed.x1 - off.x + rx,
                                             needed.y1 - off.y + ry});
  auto in = evaluateInput(input_.get(), src, origin, ctm, inNeeded);
  if (!in) return std::nullopt;
  // The shadow: the input moved by the offset, blurred, in the colour.
  FilterResult moved{std::move(in->pixels), in->origin + off};
  const FilterRect movedBounds = moved.bounds();
  FilterRect shadowOut = intersect({movedBounds.x0 - rx, movedBounds.y0 - ry, movedBounds.x1 + rx, movedBounds.y1 + ry}, needed);
  // The layer's own place, got back by undoing the offset, since the input's pixels now belong to
  // the moved picture.
  const FilterRect srcBounds{moved.origin.x - off.x, moved.origin.y - off.y, movedBounds.x1 - off.x, movedBounds.y1 - off.y};
  const FilterRect out = shadowOnly_ ? shadowOut : intersect(unite(shadowOut, srcBounds), needed);
  if (out.empty()) return std::nullopt;
  std::optional<FilterResult> shadow;
  // Alpha is enough, as the loop reads nothing but the shadow's top byte. Without a shadow its
  // coverage counts as 0.
  if (!shadowOut.empty()) shadow = BlurImageFilter::blur(moved, sx, sy, TileMode::Decal, movedBounds, shadowOut,
                                                         BlurChannels::AlphaOnly);
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(out.width(), out.height()));
  if (!bitmap) return std::nullopt;
  const Color4f c = color_.premul();
  for (int y = out.y0; y < out.y1; ++y) {
    std::uint8_t* d = bitmap->data() + std::size_t(y - out.y0) * bitmap->rowBytes();
    for (int x = out.x0; x < out.x1; ++x, d += 4) {
      const float sa = shadow ? float(shadow->at(x, y) >> 24) / 255.0f : 0.0f;
      Color4f r{c.r * sa, c.g * sa, c.b * sa, c.a * sa};
      if (!shadowOnly_) {
        // The layer itself over its shadow.
        const std::uint32_t w = moved.at(x + off.x, y + off.y);
        const Color4f s{((w >> 16) & 0xff) / 255.0f, ((w >> 8) & 0xff) / 255.0f, (w & 0xff) / 255.0f, (w >> 24) / 255.0f};
        // Source-over on premultiplied colours: a layer alpha of 0.5 over a shadow alpha of 0.4
        // gives 0.5 + 0.4 * 0.5 = 0.7.
        r = {s.r + r.r * (1 - s.a), s.g + r.g * (1 - s.a), s.b + r.b * (1 - s.a), s.a + r.a * (1 - s.a)};
      }
      const std::uint32_t o = r.toARGB();
      // Stored byte by byte as B, G, R, A, whatever the machine's byte order.
      d[0] = std::uint8_t(o), d[1] = std::uint8_t(o >> 8), d[2] = std::uint8_t(o >> 16), d[3] = std::uint8_t(o >> 24);
    }
  }
  return FilterResult{std::move(*bitmap), {out.x0, out.y0}};
}

std::shared_ptr<const OffsetImageFilter> OffsetImageFilter::make(float dx, float dy, std::shared_ptr<const ImageFilter> input) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return nullptr;
  return std::shared_ptr<const OffsetImageFilter>(new OffsetImageFilter(dx, dy, std::move(input)));
}

std::optional<FilterResult> OffsetImageFilter::filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                                      const FilterRect& needed) const {
  const glm::ivec2 off = deviceOffset(ctm, dx_, dy_);
  // The needed area goes back by the offset before the input runs, and the result's origin comes
  // forward by the same amount.
  auto in = evaluateInput(input_.get(), src, origin, ctm,
                          {needed.x0 - off.x, needed.y0 - off.y, needed.x1 - off.x, needed.y1 - off.y});
  if (!in) return std::nullopt;
  in->origin += off;
  return in;
}

}  // namespace qor::gfx
