// Images: immutable pixels, either given as pixels or decoded lazily, on
// first use, from a source the image shares ownership of (the codec's
// reading of an encoded file, codec/encoded_image.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "engine/gfx/core/bitmap.h"

namespace qor::gfx {

class Mipmaps;

// What a lazy image decodes from. Decoding runs once, on the first thread
// that asks for the pixels.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // The premultiplied BGRA pixels at exactly `info`'s size, or why there
  // are none.
  virtual std::expected<Bitmap, std::string> decode(const ImageInfo& info) const = 0;
};

// What a lazy image's source tells of its file before decoding.
struct EncodedImageFacts {
  // The upright size of the file, before any reduction of the decode.
  int width = 0;
  int height = 0;
  // Whether the header says that every pixel is opaque.
  bool opaque = false;
  // The pixels decoding works through.
  std::uint64_t work = 0;
  // The bytes of the file.
  std::size_t size = 0;
  // The stored pixels each pixel of the decode covers each way, from the
  // top left (DecodePlan::step): 1 where the decode shows the whole file
  // over exactly its own pixels.
  int step = 1;
  // Where the upright file's left (top) edge lies in the pixels of a
  // decode by steps: 0 where the steps count from there, inside the first
  // pixel or before it where turning the picture upright puts the stored
  // picture's first pixels at the right (the bottom), and the part of a step
  // left over at the left (the top).
  float shownLeft = 0.0f;
  float shownTop = 0.0f;
  // For the decode of a part of a picture's pixels (codec/encoded_image.h,
  // makeRegionImage): where that part starts in the pixels of the picture's
  // whole decode, and their size (0 x 0 for a decode of them all).
  int regionLeft = 0;
  int regionTop = 0;
  int wholeWidth = 0;
  int wholeHeight = 0;
};

class Image {
 public:
  // A copy of the pixels, converted to premultiplied BGRA. Nothing for a
  // pixmap without pixels or with an invalid info.
  static std::shared_ptr<Image> makeRasterCopy(const Pixmap& pixmap);
  // Takes the pixels (premultiplied BGRA expected; others are converted).
  static std::shared_ptr<Image> makeFromBitmap(Bitmap bitmap);
  // An image of `width` x `height` that `source` decodes on first use;
  // nothing without a source or for a size that is not a valid image's.
  static std::shared_ptr<Image> makeLazy(int width, int height, const EncodedImageFacts& facts,
                                         std::shared_ptr<const ImageSource> source);

  int width() const { return info_.width; }
  int height() const { return info_.height; }
  // The upright size of a lazy image's file, before any reduction of its
  // decode; the image's own size for one made from pixels.
  int encodedWidth() const { return facts_.width; }
  int encodedHeight() const { return facts_.height; }
  // The extent of the pixels that show the whole file: the file's size over
  // the decode's step, which may end inside the last pixel (a partial block
  // of the step) or past it, and begins inside the first one or before it
  // where the steps count from the right or the bottom; the image's own
  // pixels but for a decode by steps. For the decode of a part, the extent
  // of the whole decode's pixels counted from the part's first pixel.
  float shownWidth() const {
    if (facts_.step > 1) return float(facts_.width) / float(facts_.step);
    return float(facts_.wholeWidth > 0 ? facts_.wholeWidth : width());
  }
  float shownHeight() const {
    if (facts_.step > 1) return float(facts_.height) / float(facts_.step);
    return float(facts_.wholeHeight > 0 ? facts_.wholeHeight : height());
  }
  float shownLeft() const { return (facts_.step > 1 ? facts_.shownLeft : 0.0f) - float(facts_.regionLeft); }
  float shownTop() const { return (facts_.step > 1 ? facts_.shownTop : 0.0f) - float(facts_.regionTop); }
  // What the source told of its file (nothing for an image made from
  // pixels).
  const EncodedImageFacts& encodedFacts() const { return facts_; }
  // Premultiplied BGRA of the image's size.
  const ImageInfo& info() const { return info_; }
  bool isLazy() const { return source_ != nullptr; }
  // What a lazy image decodes from; null for one made from pixels.
  const ImageSource* source() const { return source_.get(); }
  // Whether a lazy image's header says that every pixel is opaque; false
  // for one made from pixels.
  bool encodedOpaque() const { return facts_.opaque; }
  // Whether the pixels are there; whether decoding has run, well or not.
  bool isDecoded() const;
  bool hasDecodeEnded() const { return decodeEnded_; }
  // The pixels decoding works through for a lazy image; 0 for one made
  // from pixels.
  std::uint64_t decodeWork() const { return facts_.work; }
  // The bytes of the file a lazy image decodes from; 0 for one made from
  // pixels.
  std::size_t encodedSize() const { return facts_.size; }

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
  EncodedImageFacts facts_;
  std::shared_ptr<const ImageSource> source_;
  mutable std::once_flag decodeOnce_;
  mutable Bitmap pixels_;
  mutable std::string error_;
  mutable std::atomic<bool> decoded_{false};
  mutable std::atomic<bool> decodeEnded_{false};
  mutable std::once_flag mipmapsOnce_;
  mutable std::shared_ptr<const Mipmaps> mipmaps_;
  std::uint32_t id_;
};

}  // namespace qor::gfx
