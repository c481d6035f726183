// The engine-wide cache of decoded images by URI (or a key a caller derives
// from one), with the bytes of the raster pixels it holds.
//
// Invariant: totalBytes is the sum of byteSize over the images that addImage
// inserted, less those that removeImage took out, never below 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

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

  // The bytes of `key` that did not decode, by the provider that held them,
  // so that a question about the picture does not decode (and log) them
  // again; a new provider (the resource loaded again) is decoded afresh.
  void noteUndecodable(const std::string& key, const void* provider);
  bool isKnownUndecodable(const std::string& key, const void* provider) const;

  std::uint64_t totalBytes = 0;

 private:
  // At most this many keys are remembered; beyond it the record starts over.
  static constexpr std::size_t kMaxUndecodable = 1024;
  std::unordered_map<std::string, const void*> undecodable_;
};

}  // namespace qor::compute
