/*
 * Wraps image pixels in Cairo surfaces without copying them, and keeps one surface for each image
 * and pixel block. The cache owns one reference to each surface; every successful request hands
 * the caller another, which the caller must release.
 */
#include "engine/gfx/cairo_document_resources.h"

#include <cairo.h>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/image.h"

namespace qor::gfx {

CairoDocumentImages::~CairoDocumentImages() {
  for (auto& [key, surface] : surfaces_) cairo_surface_destroy(surface);
}

cairo_surface_t* makeImageSurface(const std::shared_ptr<const Image>& image, const Bitmap& pixels) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels.data()),
                                                                 CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height(),
                                                                 int(pixels.rowBytes()));
  // Cairo reports failure with an error surface rather than null, so the status has to be asked.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo tells user data apart by the key's address, hence the static.
  static cairo_user_data_key_t imageKey;
  // The surface only borrows the pixels; this copy keeps the image alive until Cairo destroys the
  // surface.
  auto* keep = new std::shared_ptr<const Image>(image);
  if (cairo_surface_set_user_data(surface, &imageKey, keep,
                                  [](void* p) { delete static_cast<std::shared_ptr<const Image>*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    // Cairo does not run the destroy callback when attaching fails.
    delete keep;
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

cairo_surface_t* CairoDocumentImages::surfaceFor(const std::shared_ptr<const Image>& image, const Bitmap& pixels) {
  const auto key = std::make_tuple(image->uniqueId(), static_cast<const void*>(pixels.data()), pixels.width(),
                                   pixels.height());
  if (auto found = surfaces_.find(key); found != surfaces_.end()) return cairo_surface_reference(found->second);
  cairo_surface_t* surface = makeImageSurface(image, pixels);
  if (surface == nullptr) return nullptr;
  // The creation reference passes to the map. Failures are not stored, so a later call tries
  // again.
  surfaces_.emplace(key, surface);
  return cairo_surface_reference(surface);
}

}  // namespace qor::gfx
