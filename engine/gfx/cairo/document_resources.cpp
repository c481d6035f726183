#include "engine/gfx/cairo/document_resources.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"

namespace qor::gfx {

CairoDocumentImages::~CairoDocumentImages() {
  for (auto& [key, surface] : surfaces_) cairo_surface_destroy(surface);
}

namespace {

// Whether every pixel of the premultiplied BGRA `pixels` is opaque.
bool allOpaque(const Bitmap& pixels) {
  for (int y = 0; y < pixels.height(); ++y) {
    const std::uint8_t* row = pixels.data() + std::size_t(y) * pixels.rowBytes();
    std::uint8_t alpha = 0xff;
    for (int x = 0; x < pixels.width(); ++x) alpha &= row[std::size_t(x) * 4 + 3];
    if (alpha != 0xff) return false;
  }
  return true;
}

}  // namespace

cairo_surface_t* makeImageSurface(const std::shared_ptr<const Image>& image, const Bitmap& pixels, bool opaque) {
  const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels.data()), format,
                                                                 pixels.width(), pixels.height(),
                                                                 int(pixels.rowBytes()));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  static cairo_user_data_key_t imageKey;
  auto* keep = new std::shared_ptr<const Image>(image);
  if (cairo_surface_set_user_data(surface, &imageKey, keep,
                                  [](void* p) { delete static_cast<std::shared_ptr<const Image>*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete keep;
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

namespace {

// A hash of a picture's size and of at most 1,024 of its pixels spread over
// it: enough to tell pictures apart, which a comparison of all their pixels
// then confirms, at a fraction of the cost of hashing every pixel.
std::size_t pixelSampleHash(const Bitmap& pixels) {
  constexpr std::size_t kSamples = 1024;
  const std::size_t count = pixels.byteSize() / 4;
  std::uint32_t sample[kSamples];
  const std::size_t taken = std::min(count, kSamples);
  for (std::size_t i = 0; i < taken; ++i) {
    std::memcpy(&sample[i], pixels.data() + (i * count / taken) * 4, 4);
  }
  const std::size_t hash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(sample), taken * sizeof(std::uint32_t)));
  return hash ^ (std::size_t(pixels.width()) * 0x9e3779b97f4a7c15ull + std::size_t(pixels.height()));
}

}  // namespace

cairo_surface_t* CairoDocumentImages::samePixels(std::size_t hash, const Bitmap& pixels) const {
  const auto [first, last] = byPixels_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    cairo_surface_t* surface = it->second;
    if (cairo_image_surface_get_width(surface) != pixels.width() ||
        cairo_image_surface_get_height(surface) != pixels.height() ||
        std::size_t(cairo_image_surface_get_stride(surface)) != pixels.rowBytes()) {
      continue;
    }
    if (std::memcmp(cairo_image_surface_get_data(surface), pixels.data(), pixels.byteSize()) == 0) return surface;
  }
  return nullptr;
}

cairo_surface_t* CairoDocumentImages::surfaceFor(const std::shared_ptr<const Image>& image, const Bitmap& pixels) {
  const auto key = std::make_tuple(image->uniqueId(), static_cast<const void*>(pixels.data()), pixels.width(),
                                   pixels.height());
  if (auto found = surfaces_.find(key); found != surfaces_.end()) return cairo_surface_reference(found->second);
  const std::size_t hash = pixelSampleHash(pixels);
  if (cairo_surface_t* same = samePixels(hash, pixels)) {
    surfaces_.emplace(key, cairo_surface_reference(same));
    return cairo_surface_reference(same);
  }
  // An opaque picture goes in without its alpha: Cairo then neither looks
  // for transparency in it nor divides its pixels by their alpha, and
  // writes the same picture.
  cairo_surface_t* surface = makeImageSurface(image, pixels, allOpaque(pixels));
  if (surface == nullptr) return nullptr;
  surfaces_.emplace(key, surface);
  byPixels_.emplace(hash, surface);
  return cairo_surface_reference(surface);
}

CairoPicture CairoDocumentImages::pictureFor(const std::shared_ptr<const Image>& image, const Bitmap& pixels) {
  if (jpegs_) {
    if (auto jpeg = jpegs_->pictureFor(image, pixels)) return *jpeg;
  }
  return CairoPicture{surfaceFor(image, pixels), Matrix(), false};
}

}  // namespace qor::gfx
