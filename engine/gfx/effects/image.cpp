#include "engine/gfx/effects/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <thread>

#include "engine/utils/usable_cores.h"

namespace qor::gfx {

EffectImage EffectImage::part(const FilterRect& window, glm::ivec2 extent) {
  EffectImage image(window.width(), window.height());
  image.origin = {window.x0, window.y0};
  image.extent = extent;
  return image;
}

EffectImage EffectImage::like(const EffectImage& other) {
  EffectImage image(other.width, other.height);
  image.origin = other.origin;
  image.extent = other.extent;
  return image;
}

Color4f EffectImage::clamped(float x, float y) const {
  if (empty() || !std::isfinite(x) || !std::isfinite(y)) return {};
  x -= float(origin.x);
  y -= float(origin.y);
  // Clamped while still a float: a far point must not overflow the int.
  const int ix = static_cast<int>(std::clamp(std::floor(x), 0.0f, float(width - 1)));
  const int iy = static_cast<int>(std::clamp(std::floor(y), 0.0f, float(height - 1)));
  return at(ix, iy);
}

Color4f EffectImage::bilinear(float x, float y) const {
  if (empty() || !std::isfinite(x) || !std::isfinite(y)) return {};
  x -= float(origin.x);
  y -= float(origin.y);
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
  const ImageInfo& info = pixmap.info();
  if (info.colorType != ColorType::BGRA8888 || info.alphaType != AlphaType::Premul) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) image.at(x, y) = Color4f::fromARGB(pixmap.getPremulARGB(x, y));
    }
    return image;
  }
  for (int y = 0; y < image.height; ++y) {
    readPremulBgraRow(static_cast<const std::uint8_t*>(pixmap.addr()) + std::size_t(y) * pixmap.rowBytes(),
                      &image.at(0, y), image.width);
  }
  return image;
}

namespace {

// v (within 0 to 255) rounded half away from zero, as std::lround does,
// without its call: the difference to the truncation is exact in floats.
inline std::uint8_t roundedByte(float v) {
  const auto whole = static_cast<unsigned>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u));
}

// The quotients Color4f::fromARGB takes of each byte.
const std::array<float, 256> kUnits = [] {
  std::array<float, 256> unit{};
  for (int i = 0; i < 256; ++i) unit[std::size_t(i)] = float(i) / 255.0f;
  return unit;
}();

}  // namespace

// Premultiplied BGRA, the drawing surfaces' own format: each byte through
// the table.
void readPremulBgraRow(const std::uint8_t* src, Color4f* dst, int width) {
  for (int x = 0; x < width; ++x, src += 4) dst[x] = {kUnits[src[2]], kUnits[src[1]], kUnits[src[0]], kUnits[src[3]]};
}

void writePremulBgraRow(const Color4f* src, std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x, row += 4) {
    // Keep the stored colour premultiplied and valid: channels within
    // alpha; bytes as Color4f::toARGB rounds them, in BGRA order.
    const Color4f& c = src[x];
    const float a = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 0.0f;
    auto channel = [a](float v) { return roundedByte((std::isfinite(v) ? std::clamp(v, 0.0f, a) : 0.0f) * 255.0f); };
    row[0] = channel(c.b);
    row[1] = channel(c.g);
    row[2] = channel(c.r);
    row[3] = roundedByte(a * 255.0f);
  }
}

std::optional<Bitmap> EffectImage::toBitmap() const {
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!bitmap) return std::nullopt;
  const Pixmap out = bitmap->pixmap();
  for (int y = 0; y < height; ++y) {
    writePremulBgraRow(&at(0, y), static_cast<std::uint8_t*>(out.writableAddr()) + std::size_t(y) * out.rowBytes(),
                       width);
  }
  return bitmap;
}

void parallelRows(int rows, const std::function<void(int y0, int y1)>& body) {
  if (rows <= 0) return;
  // As many bands as the cores the process may run on: more threads than
  // those would only take turns on them.
  const int bands = std::clamp(rows / 16, 1, std::min(utils::usableCores(), 16));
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
    threads.emplace_back([&body, y0, y1] { body(y0, y1); });
  }
  body(0, std::min(rows, step));
  for (auto& t : threads) t.join();
}

}  // namespace qor::gfx
