// Pixels that own their memory: an `ImageInfo`, tightly packed rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {

class Bitmap {
 public:
  Bitmap() = default;
  // Zeroed pixels for `info`; nothing when the info is invalid or empty or
  // the memory cannot be had (the allocation does not throw).
  static std::optional<Bitmap> allocate(const ImageInfo& info);
  // The same without zeroing, for pixels that are all written before they
  // are read (a decoder's rows, a level made from another): the memory of a
  // large one may still hold an earlier picture's pixels
  // (utils::allocateLargeBuffer).
  static std::optional<Bitmap> allocateUnset(const ImageInfo& info);

  const ImageInfo& info() const { return info_; }
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  std::size_t rowBytes() const { return info_.minRowBytes(); }
  std::uint8_t* data() { return pixels_.get(); }
  const std::uint8_t* data() const { return pixels_.get(); }
  std::size_t byteSize() const { return info_.computeByteSize(rowBytes()); }
  Pixmap pixmap() const { return Pixmap(info_, pixels_.get(), rowBytes()); }
  bool empty() const { return !pixels_; }
  // The pixels for owners that share them; the bitmap is empty after.
  std::shared_ptr<std::uint8_t[]> releaseShared();

 private:
  static std::optional<Bitmap> allocateWith(const ImageInfo& info, bool zeroed);
  // Zeroed pixels are calloc's memory (large blocks come zeroed from the
  // system, so no pass over them is spent on zeroing); unset ones are a
  // large buffer of `unsetBytes` (utils::allocateLargeBuffer).
  struct Free {
    Free() noexcept : unsetBytes(0) {}
    explicit Free(std::size_t unset) noexcept : unsetBytes(unset) {}
    void operator()(std::uint8_t* p) const;
    std::size_t unsetBytes;
  };
  ImageInfo info_;
  std::unique_ptr<std::uint8_t[], Free> pixels_;
};

}  // namespace qor::gfx
