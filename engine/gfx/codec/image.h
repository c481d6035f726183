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

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

class Mipmaps;

class Image {
 public:
  // A copy of the pixels, converted to premultiplied BGRA. Nothing for a
  // pixmap without pixels or with an invalid info.
  static std::shared_ptr<Image> makeRasterCopy(const Pixmap& pixmap);
  // Takes the pixels (premultiplied BGRA expected; others are converted).
  static std::shared_ptr<Image> makeFromBitmap(Bitmap bitmap);
  // Reads the header now and decodes on first use, once. The image keeps
  // `bytes` alive as long as it lives, so the owner of the bytes may drop
  // them at any time. With `limits.maxSide` above 0 an image larger than it
  // has the size that fits it (fitWithin) and decodes reduced: formats that
  // can decode straight into a smaller size do (decodeImage), and what they
  // give is resampled with `limits.downscale` to that size exactly. An
  // error for data that is not a known, sound image header or whose
  // decoding exceeds the budget of `limits` (planDecode).
  static std::expected<std::shared_ptr<Image>, std::string> makeFromEncoded(
      std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits = {});
  // The same over `bytes` that `owner` keeps alive; the image shares
  // `owner`, so the bytes are wrapped, not copied.
  static std::expected<std::shared_ptr<Image>, std::string> makeFromEncoded(
      std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

  // A lazy image over the same bytes and budget that decodes reduced to
  // `maxSide` (a JPEG at the DCT scale that gives it and a PNG at the box
  // of the same step, DecodeLimits::keepJpegScale; with `halved`, to that
  // scale's first mipmap level, DecodeLimits::halveJpegScale); nothing for
  // an image made from pixels, or when `maxSide` would not make it smaller.
  std::shared_ptr<Image> makeReduced(int maxSide, bool halved = false) const;

  int width() const { return info_.width; }
  int height() const { return info_.height; }
  // The upright size of a lazy image's file, before any limit of its
  // DecodeLimits::maxSide; the image's own size for one made from pixels.
  int encodedWidth() const { return encodedWidth_; }
  int encodedHeight() const { return encodedHeight_; }
  // Premultiplied BGRA of the image's size.
  const ImageInfo& info() const { return info_; }
  bool isLazy() const { return owner_ != nullptr; }
  // The format of a lazy image's bytes; Unknown for one made from pixels.
  EncodedFormat encodedFormat() const { return format_; }
  // Whether a lazy image's header says that every pixel is opaque
  // (DecodePlan::opaque); false for one made from pixels.
  bool encodedOpaque() const { return opaque_; }
  // Whether the pixels are there; whether decoding has run, well or not.
  bool isDecoded() const;
  bool hasDecodeEnded() const { return decodeEnded_; }
  // The pixels decoding works through (DecodePlan::workPixels) for a lazy
  // image; 0 for one made from pixels.
  std::uint64_t decodeWork() const { return work_; }
  // The bytes of the file a lazy image decodes from; 0 for one made from
  // pixels.
  std::size_t encodedSize() const { return encoded_.size(); }

  // The pixels, decoding them first for a lazy image; nullptr when decoding
  // failed (the error is kept in `decodeError`). Thread-safe.
  const Bitmap* bitmap() const;
  std::string decodeError() const;

  // Copies pixels as `Pixmap::readPixels` does.
  bool readPixels(const Pixmap& dst, int srcX = 0, int srcY = 0) const;

  // Bytes of the decoded pixels (0 while a lazy image is not decoded).
  std::size_t byteSize() const;
  // The image's mipmaps: those attached, else built from its pixels with a
  // 2 x 2 box filter on first use, once. Null when the pixels cannot be had
  // and for a 1 x 1 image. Thread-safe.
  const Mipmaps* mipmaps() const;
  // Gives the image mipmaps of its own; only while the image is not yet
  // shared with other threads. False (and nothing attached) for a chain
  // made for another size.
  bool attachMipmaps(std::shared_ptr<const Mipmaps> mipmaps);

  // A process-unique id, for caches.
  std::uint32_t uniqueId() const { return id_; }

 private:
  Image();
  ImageInfo info_;
  int encodedWidth_ = 0;
  int encodedHeight_ = 0;
  // The encoded bytes of a lazy image and what keeps them alive.
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> encoded_;
  DecodeLimits limits_;
  EncodedFormat format_ = EncodedFormat::Unknown;
  bool opaque_ = false;
  mutable std::once_flag decodeOnce_;
  mutable Bitmap pixels_;
  mutable std::string error_;
  mutable std::atomic<bool> decoded_{false};
  mutable std::atomic<bool> decodeEnded_{false};
  std::uint64_t work_ = 0;
  mutable std::once_flag mipmapsOnce_;
  mutable std::shared_ptr<const Mipmaps> mipmaps_;
  std::uint32_t id_;
};

}  // namespace qor::gfx
