#include "engine/gfx/cairo/native_sources.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/cairo/device_extents.h"
#include "engine/gfx/cairo/document_resources.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/scale/mipmaps.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/shaders/image.h"

namespace qor::gfx::cairo_draw {

cairo_pattern_t* nativeGradient(const Shader& shader, const Matrix& ctm, float alpha) {
  const auto* g = dynamic_cast<const GradientShader*>(&shader);
  if (!g || (g->type() != GradientShader::Type::Linear && g->type() != GradientShader::Type::Radial)) return nullptr;
  const auto& colors = g->colors();
  if (!std::all_of(colors.begin(), colors.end(), [&](const Color4f& c) { return c.a == colors.front().a; })) {
    return nullptr;
  }
  const Matrix total = ctm * g->localMatrix();
  if (total.hasPerspective()) return nullptr;
  const auto inverse = total.invert();
  if (!inverse) return nullptr;
  cairo_pattern_t* p = nullptr;
  const glm::vec2 a = g->startPoint(), b = g->endPoint();
  if (g->type() == GradientShader::Type::Linear) {
    p = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
  } else {
    p = cairo_pattern_create_radial(a.x, a.y, 0, a.x, a.y, g->startRadius());
  }
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const Color4f& c = colors[i];
    cairo_pattern_add_color_stop_rgba(p, g->positions()[i], c.r, c.g, c.b, c.a * alpha);
  }
  switch (g->tileMode()) {
    case TileMode::Clamp: cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD); break;
    case TileMode::Repeat: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
    case TileMode::Mirror: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
    case TileMode::Decal: cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE); break;
  }
  // Pattern space from device space (the source is set under the identity).
  const cairo_matrix_t cm = toCairo(*inverse);
  cairo_pattern_set_matrix(p, &cm);
  return p;
}

cairo_pattern_t* nativeImage(const Shader& shader, const Matrix& ctm, CairoDocumentImages* images,
                             const DrawnInPicture& drawn) {
  const auto* s = dynamic_cast<const ImageShader*>(&shader);
  if (!s || s->tileX() != s->tileY()) return nullptr;
  const Bitmap* bitmap = s->image()->bitmap();
  if (!bitmap) return nullptr;
  Matrix total = ctm * s->localMatrix();
  if (total.hasPerspective()) return nullptr;
  if (s->sampling().mipmap == MipmapMode::Linear) {
    // Device pixels per image pixel, by area.
    const float scale = std::sqrt(std::abs(total[Matrix::kScaleX] * total[Matrix::kScaleY] -
                                           total[Matrix::kSkewX] * total[Matrix::kSkewY]));
    const Mipmaps* mipmaps = s->image()->mipmaps();
    if (const auto level = mipmaps ? mipmaps->levelFor(scale) : std::nullopt) {
      const auto [spanX, spanY] = mipmaps->levelSpan(*level, bitmap->width(), bitmap->height());
      total = total * Matrix::scale(spanX, spanY);
      bitmap = &mipmaps->level(*level);
    }
  }
  // A part of a picture is placed as the whole picture is, then moved by
  // whole pixels, so that its samples fall where the whole's do.
  const bool asPart = s->part() && bitmap == s->image()->bitmap();
  std::optional<Matrix> inverse = asPart ? (ctm * s->part()->pictureToLocal).invert() : total.invert();
  if (inverse && asPart) inverse = s->part()->toImage(*inverse);
  if (!inverse) return nullptr;
  const CairoPicture picture = images != nullptr ? images->pictureFor(s->image(), *bitmap)
                                                 : CairoPicture{makeImageSurface(s->image(), *bitmap), Matrix(), false};
  if (picture.surface == nullptr) return nullptr;
  cairo_pattern_t* p = cairo_pattern_create_for_surface(picture.surface);
  cairo_surface_destroy(picture.surface);
  const Rect inPicture = drawn(*inverse);
  // Picture pixels, and the rounding of single precision on the way into
  // them: a picture a few points large far from the page's origin (a point
  // hundreds of its pixels) lands a little off its edges, and drawn past
  // them it would go into a PDF as pixels padded with its edges.
  const float magnitude = std::abs((*inverse)[Matrix::kTransX]) + std::abs((*inverse)[Matrix::kTransY]) +
                          float(bitmap->width()) + float(bitmap->height());
  const float slack = 0.01f + 4e-6f * magnitude;
  const bool within = inPicture.left >= -slack && inPicture.top >= -slack &&
                      inPicture.right <= float(bitmap->width()) + slack &&
                      inPicture.bottom <= float(bitmap->height()) + slack;
  switch (s->tileX()) {
    case TileMode::Clamp: cairo_pattern_set_extend(p, images != nullptr && within ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD); break;
    case TileMode::Repeat: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
    case TileMode::Mirror: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
    case TileMode::Decal: cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE); break;
  }
  const bool linear = picture.heldFile || s->sampling().filter == FilterMode::Linear;
  cairo_pattern_set_filter(p, linear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_matrix_t cm = toCairo(picture.toSurface * *inverse);
  if (asPart) {
    // In steps of 1 / 65,536, the fixed point pixman takes, so that Cairo
    // need not move the translation to make up for the rounding of the
    // scale at the middle of what is drawn, which would place a part's
    // samples apart from the whole's.
    for (double* v : {&cm.xx, &cm.yx, &cm.xy, &cm.yy, &cm.x0, &cm.y0}) *v = std::nearbyint(*v * 65536.0) / 65536.0;
  }
  cairo_pattern_set_matrix(p, &cm);
  return p;
}

std::optional<Color4f> solidColorOf(const Paint& paint) {
  std::optional<Color4f> solid;
  if (!paint.shader()) {
    solid = paint.effectiveColor();
  } else if (auto c = paint.shader()->asSolidColor()) {
    solid = Color4f{c->r, c->g, c->b, c->a * paint.alphaf()};
  }
  if (!solid) return solid;
  auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  return Color4f{unit(solid->r), unit(solid->g), unit(solid->b), unit(solid->a)};
}

}  // namespace qor::gfx::cairo_draw
