/*
 * Turns a decoded image into a shader by reading one texel per point, or blending four. A point
 * reaches evaluate already in image pixel space, evaluate picks integer coordinates, and texel
 * tiles each axis separately before reading the pixel.
 */
#include "engine/gfx/shaders/image.h"

#include <cmath>

namespace qor::gfx {

std::shared_ptr<const ImageShader> ImageShader::make(std::shared_ptr<const Image> image, TileMode tileX, TileMode tileY,
                                                     const SamplingOptions& sampling, const Matrix& local) {
  if (!image) return nullptr;
  const Bitmap* bitmap = image->bitmap();
  if (!bitmap) return nullptr;
  const Pixmap pixels = bitmap->pixmap();
  return std::shared_ptr<const ImageShader>(new ImageShader(std::move(image), pixels, tileX, tileY, sampling, local));
}

std::shared_ptr<const ImageShader> ImageShader::make(std::shared_ptr<const Image> image, TileMode tileX, TileMode tileY,
                                                     const SamplingOptions& sampling, const PicturePart& part) {
  auto shader = make(std::move(image), tileX, tileY, sampling, part.imageToLocal());
  // The object was created non-const by the other overload, so casting const away here is allowed;
  // part_ is set before any caller sees the shader.
  if (shader) std::const_pointer_cast<ImageShader>(shader)->part_ = part;
  return shader;
}

namespace {
// Index i tiled into [0, n); -1 when Decal leaves it outside.
int tileIndex(long long i, int n, TileMode mode) {
  switch (mode) {
    case TileMode::Clamp: return int(std::clamp<long long>(i, 0, n - 1));
    case TileMode::Repeat: {
      // The remainder keeps the sign of i, so negatives are lifted by n: with n = 4, -1 gives 3.
      const long long m = i % n;
      return int(m < 0 ? m + n : m);
    }
    case TileMode::Mirror: {
      // One period is the image followed by its reflection: with n = 4, index 4 gives 3 and -1
      // becomes 7, then 0.
      const long long period = 2LL * n;
      long long m = i % period;
      if (m < 0) m += period;
      return int(m < n ? m : period - 1 - m);
    }
    case TileMode::Decal: return i < 0 || i >= n ? -1 : int(i);
  }
  return -1;
}
}  // namespace

Color4f ImageShader::texel(int x, int y) const {
  const int tx = tileIndex(x, pixels_.width(), tileX_);
  const int ty = tileIndex(y, pixels_.height(), tileY_);
  if (tx < 0 || ty < 0) return {};
  const std::uint8_t* p = pixels_.row(ty) + std::size_t(tx) * 4;
  return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
}

Color4f ImageShader::evaluate(glm::vec2 p) const {
  // The bound keeps the int conversions and the + 1 below in range. It also makes a singular local
  // matrix transparent in every tile mode, since Shader then maps points to 1e30.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1e9f || std::abs(p.y) > 1e9f) return {};
  if (sampling_.filter == FilterMode::Nearest) {
    return texel(int(std::floor(p.x)), int(std::floor(p.y)));
  }
  // Texel centres lie at half coordinates: x = 2.25 gives fx = 1.75, so texels 1 and 2 are blended
  // with ax = 0.75.
  const float fx = p.x - 0.5f, fy = p.y - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float ax = fx - x0f, ay = fy - y0f;
  const int x0 = int(x0f), y0 = int(y0f);
  const Color4f a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
  auto lerp2 = [&](float va, float vb, float vc, float vd) {
    const float top = va + (vb - va) * ax, bottom = vc + (vd - vc) * ax;
    return top + (bottom - top) * ay;
  };
  return {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b), lerp2(a.a, b.a, c.a, d.a)};
}

}  // namespace qor::gfx
