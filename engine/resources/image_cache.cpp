/*
 * Keeps a running byte total beside the inherited store of images by key, and a bounded record of
 * keys whose bytes failed to decode. The total follows addImage, removeImage and clearImages;
 * changes made through the inherited add, remove or clear are not counted.
 */
#include "engine/resources/image_cache.h"

#include <utility>

#include "engine/resources/raster_image.h"

namespace qor::compute {

std::uint64_t ImageCache::byteSize(const std::shared_ptr<IImage>& image) {
  if (!image || image->getType() != ImageType::Raster) return 0;
  const auto& pixels = static_cast<const RasterImage&>(*image).image();
  if (!pixels) return 0;
  return std::uint64_t(pixels->info().minRowBytes()) * std::uint64_t(pixels->height());
}

bool ImageCache::addImage(const std::string& key, std::shared_ptr<IImage> image) {
  // Measured before the move, which leaves image null; a key already present adds nothing to the
  // total.
  const std::uint64_t bytes = byteSize(image);
  if (!add(key, std::move(image))) return false;
  totalBytes += bytes;
  return true;
}

void ImageCache::removeImage(const std::string& key) {
  auto removed = remove(key);
  if (!removed) return;
  const std::uint64_t bytes = byteSize(*removed);
  // Unsigned subtraction would wrap below 0, for instance for an image put in through the
  // inherited add.
  totalBytes = bytes > totalBytes ? 0 : totalBytes - bytes;
}

void ImageCache::clearImages() {
  clear();
  totalBytes = 0;
  undecodable_.clear();
}

void ImageCache::noteUndecodable(const std::string& key, const void* provider) {
  // At 1024 keys the whole record is dropped, even when key is already in it.
  if (undecodable_.size() >= kMaxUndecodable) undecodable_.clear();
  undecodable_.insert_or_assign(key, provider);
}

bool ImageCache::isKnownUndecodable(const std::string& key, const void* provider) const {
  const auto found = undecodable_.find(key);
  return found != undecodable_.end() && found->second == provider;
}

}  // namespace qor::compute
