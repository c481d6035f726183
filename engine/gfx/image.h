// Images: immutable pixels, either given as pixels or decoded lazily from
// encoded bytes the image shares ownership of.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/image_codec.h"

namespace qor::gfx {

class Image {
 public:
  // A copy of the pixels, converted to premultiplied BGRA. Nothing for a
  // pixmap without pixels or with an invalid info.
  static std::shared_ptr<Image> makeRasterCopy(const Pixmap& pixmap);
  // Takes the pixels (premultiplied BGRA expected; others are converted).
  static std::shared_ptr<Image> makeFromBitmap(Bitmap bitmap);
  // Reads the header now and decodes on first use, once. The image keeps
  // `bytes` alive as long as it lives, so the owner of the bytes may drop
  // them at any time. An error for data that is not a known, sound image
  // header or that declares more pixels than `limits` allow.
  static std::expected<std::shared_ptr<Image>, std::string> makeFromEncoded(
      std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits = {});
  // The same over `bytes` that `owner` keeps alive; the image shares
  // `owner`, so the bytes are wrapped, not copied.
  static std::expected<std::shared_ptr<Image>, std::string> makeFromEncoded(
      std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

  int width() const { return info_.width; }
  int height() const { return info_.height; }
  // Premultiplied BGRA of the image's size.
  const ImageInfo& info() const { return info_; }
  bool isLazy() const { return owner_ != nullptr; }
  bool isDecoded() const;

  // The pixels, decoding them first for a lazy image; nullptr when decoding
  // failed (the error is kept in `decodeError`). Thread-safe.
  const Bitmap* bitmap() const;
  std::string decodeError() const;

  // Copies pixels as `Pixmap::readPixels` does.
  bool readPixels(const Pixmap& dst, int srcX = 0, int srcY = 0) const;

  // Bytes of the decoded pixels (0 while a lazy image is not decoded).
  std::size_t byteSize() const;
  // A process-unique id, for caches.
  std::uint32_t uniqueId() const { return id_; }

 private:
  Image();
  ImageInfo info_;
  // The encoded bytes of a lazy image and what keeps them alive.
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> encoded_;
  DecodeLimits limits_;
  mutable std::once_flag decodeOnce_;
  mutable Bitmap pixels_;
  mutable std::string error_;
  mutable std::atomic<bool> decoded_{false};
  std::uint32_t id_;
};

}  // namespace qor::gfx
