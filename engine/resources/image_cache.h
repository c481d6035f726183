// The engine-wide cache of decoded images by URI (or a key a caller derives
// from one), with the bytes of the raster pixels it holds.
//
// Invariant: totalBytes is the sum of byteSize over the images that addImage
// inserted, less those that removeImage took out, never below 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/resources/compute_image.h"
#include "engine/utils/cache.h"

namespace qor::compute {

class ImageCache : public core::Service<ImageCache>, public utils::Cache<IImage> {
 public:
  // 0 for null and for every image that is not raster; for a raster image
  // the bytes of its pixels at their minimal row length (width x 4 x height),
  // whether or not they are decoded yet.
  static std::uint64_t byteSize(const std::shared_ptr<IImage>& image);

  // add with the byte count kept; true when the key was new.
  bool addImage(const std::string& key, std::shared_ptr<IImage> image);
  // remove with the byte count kept (clamped at 0).
  void removeImage(const std::string& key);
  // Empties the cache and sets the byte count to 0.
  void clearImages();

  std::uint64_t totalBytes = 0;
};

}  // namespace qor::compute
