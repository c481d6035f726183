/*
 * Holds an image's pixels, given at once or decoded from a source on first use, and its mipmaps.
 * Work that must happen once sits behind two once flags, one for decoding and one for mipmaps, so
 * const methods may be called from several threads. Building mipmaps goes through bitmap() and so
 * may start the decode, as may readPixels and decodeError, while isDecoded and byteSize do not.
 */
#include "engine/gfx/scale/image.h"

#include <algorithm>
#include <atomic>

#include "engine/gfx/scale/mipmaps.h"

namespace qor::gfx {

namespace {
std::uint32_t nextImageId() {
  // Atomic, so that images made on different threads get different ids.
  static std::atomic<std::uint32_t> next{1};
  return next++;
}
}  // namespace

Image::Image() : id_(nextImageId()) {}

std::shared_ptr<Image> Image::makeRasterCopy(const Pixmap& pixmap) {
  if (!pixmap.addr() || !pixmap.info().isValid() || pixmap.info().isEmpty()) return nullptr;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(pixmap.width(), pixmap.height()));
  if (!bitmap || !pixmap.readPixels(bitmap->pixmap())) return nullptr;
  return makeFromBitmap(std::move(*bitmap));
}

std::shared_ptr<Image> Image::makeFromBitmap(Bitmap bitmap) {
  if (bitmap.empty()) return nullptr;
  const ImageInfo n32 = ImageInfo::makeN32Premul(bitmap.width(), bitmap.height());
  // Pixels already in the expected format are moved in without a copy; others are converted into a
  // new bitmap first.
  if (bitmap.info() != n32) {
    auto converted = Bitmap::allocate(n32);
    if (!converted || !bitmap.pixmap().readPixels(converted->pixmap())) return nullptr;
    bitmap = std::move(*converted);
  }
  std::shared_ptr<Image> image(new Image());
  image->info_ = n32;
  image->facts_.width = n32.width;
  image->facts_.height = n32.height;
  image->pixels_ = std::move(bitmap);
  // Uses up the decode flag, so that bitmap() does not run the decode, which would go through a
  // null source_.
  std::call_once(image->decodeOnce_, [] {});
  image->decoded_ = true;
  image->decodeEnded_ = true;
  return image;
}

std::shared_ptr<Image> Image::makeLazy(int width, int height, const EncodedImageFacts& facts,
                                       std::shared_ptr<const ImageSource> source) {
  const ImageInfo info = ImageInfo::makeN32Premul(width, height);
  if (!source || !info.isValid() || info.isEmpty()) return nullptr;
  std::shared_ptr<Image> image(new Image());
  image->info_ = info;
  image->facts_ = facts;
  image->source_ = std::move(source);
  return image;
}

// The outcome is kept either way: after a failed decode pixels_ stays empty, error_ holds the
// reason, and later calls return null without trying again.
const Bitmap* Image::bitmap() const {
  std::call_once(decodeOnce_, [this] {
    auto decoded = source_->decode(info_);
    if (!decoded) {
      error_ = decoded.error();
    } else if (decoded->width() != info_.width || decoded->height() != info_.height) {
      // A decode of another size is refused, since width(), height() and info() have already told
      // callers the size in info_.
      error_ = "The decoded image does not have the size its header declares.";
    } else {
      pixels_ = std::move(*decoded);
      // Set only after pixels_ is in place, so a thread that sees true in isDecoded() can read the
      // pixels' size.
      decoded_ = true;
    }
    decodeEnded_ = true;
  });
  return pixels_.empty() ? nullptr : &pixels_;
}

bool Image::isDecoded() const { return decoded_; }

std::string Image::decodeError() const {
  bitmap();
  return error_;
}

bool Image::readPixels(const Pixmap& dst, int srcX, int srcY) const {
  const Bitmap* b = bitmap();
  return b && b->pixmap().readPixels(dst, srcX, srcY);
}

std::size_t Image::byteSize() const { return isDecoded() ? pixels_.byteSize() : 0; }

const Mipmaps* Image::mipmaps() const {
  std::call_once(mipmapsOnce_, [this] {
    // An attached chain is kept and nothing is built.
    if (mipmaps_) return;
    if (const Bitmap* pixels = bitmap()) mipmaps_ = Mipmaps::build(pixels->pixmap());
  });
  return mipmaps_ && mipmaps_->count() > 0 ? mipmaps_.get() : nullptr;
}

bool Image::attachMipmaps(std::shared_ptr<const Mipmaps> mipmaps) {
  // The chain must have the full number of levels, and its first level half of each side rounded
  // down: 2 for a side of 5. For a 1 x 1 image only an empty chain fits, and mipmaps() then still
  // gives null.
  const int expected = Mipmaps::levelCount(width(), height());
  if (!mipmaps || mipmaps->count() != expected) return false;
  if (expected > 0) {
    const Bitmap& first = mipmaps->level(0);
    if (first.width() != std::max(1, width() / 2) || first.height() != std::max(1, height() / 2)) return false;
  }
  mipmaps_ = std::move(mipmaps);
  return true;
}

}  // namespace qor::gfx
