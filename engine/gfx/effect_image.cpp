/*
 * Converts between 8-bit pixel buffers and the float images that effect kernels use, samples those
 * images, and divides row work among threads. A kernel's input typically enters through
 * fromPixmap(), is read with clamped() or bilinear(), and leaves through toBitmap(), which brings
 * out-of-range results back to valid premultiplied colours.
 */
#include "engine/gfx/effect_image.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/gfx/pixel_convert.h"

namespace qor::gfx {

Color4f EffectImage::clamped(float x, float y) const {
  // NaN would pass through std::clamp, and converting it to int is undefined, so such points must
  // leave here.
  if (empty() || !std::isfinite(x) || !std::isfinite(y)) return {};
  // Clamped while still a float: a far point must not overflow the int.
  const int ix = static_cast<int>(std::clamp(std::floor(x), 0.0f, float(width - 1)));
  const int iy = static_cast<int>(std::clamp(std::floor(y), 0.0f, float(height - 1)));
  return at(ix, iy);
}

Color4f EffectImage::bilinear(float x, float y) const {
  if (empty() || !std::isfinite(x) || !std::isfinite(y)) return {};
  // Subtracting 0.5 puts pixel centres on whole numbers. For width 4, x = 2.25 gives fx = 1.75: a
  // quarter of pixel 1 and three quarters of pixel 2. At the last column x1 equals x0, so no read
  // goes past the edge.
  const float fx = std::clamp(x - 0.5f, 0.0f, float(width - 1)), fy = std::clamp(y - 0.5f, 0.0f, float(height - 1));
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  const float tx = fx - x0, ty = fy - y0;
  auto mix = [](const Color4f& a, const Color4f& b, float t) {
    return Color4f{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  return mix(mix(at(x0, y0), at(x1, y0), tx), mix(at(x0, y1), at(x1, y1), tx), ty);
}

EffectImage EffectImage::fromPixmap(const Pixmap& pixmap) {
  EffectImage image(pixmap.width(), pixmap.height());
  if (!pixmap.addr()) return EffectImage();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.at(x, y) = Color4f::fromARGB(pixmap.getPremulARGB(x, y));
  }
  return image;
}

std::optional<Bitmap> EffectImage::toBitmap() const {
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!bitmap) return std::nullopt;
  const Pixmap out = bitmap->pixmap();
  const int bpp = out.info().bytesPerPixel();
  for (int y = 0; y < height; ++y) {
    // Rows are found by rowBytes(), since a stride may be wider than the pixels.
    auto* row = static_cast<std::uint8_t*>(out.writableAddr()) + std::size_t(y) * out.rowBytes();
    for (int x = 0; x < width; ++x) {
      Color4f c = at(x, y);
      // Keep the stored colour premultiplied and valid: channels within alpha.
      c.a = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 0.0f;
      auto channel = [&](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, c.a) : 0.0f; };
      c = {channel(c.r), channel(c.g), channel(c.b), c.a};
      storePremulARGB(out.info().colorType, out.info().alphaType, c.toARGB(), row + std::size_t(x) * bpp);
    }
  }
  return bitmap;
}

// Calls to body may overlap, so it must write only to its own rows, and it must not throw: an
// exception leaving a std::thread ends the program. The function returns after every band is done.
void parallelRows(int rows, const std::function<void(int y0, int y1)>& body) {
  if (rows <= 0) return;
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // A band gets at least 16 rows, so 31 rows stay on the caller. With 8 hardware threads, 100 rows
  // make 6 bands of step 17, the last holding 15.
  const int bands = std::clamp(rows / 16, 1, std::min(hardware, 16));
  if (bands == 1) {
    body(0, rows);
    return;
  }
  std::vector<std::thread> threads;
  threads.reserve(std::size_t(bands - 1));
  const int step = (rows + bands - 1) / bands;
  for (int b = 1; b < bands; ++b) {
    const int y0 = b * step, y1 = std::min(rows, y0 + step);
    if (y0 >= y1) break;
    // Capturing body by reference relies on the joins below; y0 and y1 are copied because they
    // change with each turn of the loop.
    threads.emplace_back([&body, y0, y1] { body(y0, y1); });
  }
  body(0, std::min(rows, step));
  for (auto& t : threads) t.join();
}

}  // namespace qor::gfx
