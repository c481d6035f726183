#include "engine/gfx/cairo/jpeg_pictures.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/exif_orientation.h"
#include "engine/gfx/codec/jpeg_embedding.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"

namespace qor::gfx {

namespace {

// What a surface keeps alive: the image (and with it the file's bytes),
// and the stored pixels of a turned file.
struct Kept {
  std::shared_ptr<const Image> image;
  std::optional<Bitmap> stored;
};

// An opaque surface over the stored picture: `pixels` themselves for an
// upright file, else the picture turned back. Null where the memory or the
// surface cannot be had.
cairo_surface_t* storedSurface(const std::shared_ptr<const Image>& image, const Bitmap& pixels,
                               ExifOrientation orientation) {
  auto kept = std::make_unique<Kept>(Kept{image, std::nullopt});
  const Bitmap* shown = &pixels;
  if (orientation != kUpright) {
    kept->stored = orientStored(pixels, orientation);
    if (!kept->stored) return nullptr;
    shown = &*kept->stored;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(const_cast<unsigned char*>(shown->data()), CAIRO_FORMAT_RGB24,
                                          shown->width(), shown->height(), int(shown->rowBytes()));
  static cairo_user_data_key_t keptKey;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &keptKey, kept.get(), [](void* p) { delete static_cast<Kept*>(p); }) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  kept.release();
  return surface;
}

// What the JPEG data of a surface keeps alive: the image (and so the
// file's bytes), and the copy Cairo is given in their place, if any.
struct KeptJpeg {
  std::shared_ptr<const Image> image;
  std::shared_ptr<const std::vector<std::uint8_t>> given;
};

// Gives the surface the file's bytes (or `given` in their place) as its
// JPEG data, kept alive as long as Cairo holds them.
bool attachJpeg(cairo_surface_t* surface, const std::shared_ptr<const Image>& image,
                std::span<const std::uint8_t> bytes, const std::shared_ptr<const std::vector<std::uint8_t>>& given) {
  auto* keep = new KeptJpeg{image, given};
  const std::span<const std::uint8_t> data = given ? std::span<const std::uint8_t>(*given) : bytes;
  if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, data.data(), data.size(),
                                  [](void* p) { delete static_cast<KeptJpeg*>(p); }, keep) != CAIRO_STATUS_SUCCESS) {
    delete keep;
    return false;
  }
  return true;
}

// The copy Cairo is given of the file numbered `index` (the file without
// the fill bytes before its frame) told apart from every other picture of
// the document, the files themselves and the copies of other files that
// differ from it only in fill bytes included: a comment segment after its
// start names it. The finished document's picture that holds it is the
// file's, and only that one (given_picture_bytes.h).
std::vector<std::uint8_t> namedCopy(std::vector<std::uint8_t> copy, std::size_t index) {
  const std::string name = "vantor given picture " + std::to_string(index);
  const std::size_t length = name.size() + 2;
  std::vector<std::uint8_t> segment = {0xff, 0xfe, std::uint8_t(length >> 8), std::uint8_t(length)};
  segment.insert(segment.end(), name.begin(), name.end());
  copy.insert(copy.begin() + 2, segment.begin(), segment.end());
  return copy;
}

std::size_t hashOf(std::span<const std::uint8_t> bytes) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

CairoJpegPictures::~CairoJpegPictures() {
  for (File& file : files_) cairo_surface_destroy(file.surface);
}

std::optional<std::size_t> CairoJpegPictures::fileOf(const std::shared_ptr<const Image>& image,
                                                     const Bitmap& pixels) {
  const EncodedImage* source = encodedSource(*image);
  if (source == nullptr || source->format() != EncodedFormat::JPEG) return std::nullopt;
  const std::span<const std::uint8_t> bytes = source->bytes();
  const std::size_t hash = hashOf(bytes);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const File& file = files_[i];
    if (file.hash == hash && file.bytes.size() == bytes.size() &&
        std::memcmp(file.bytes.data(), bytes.data(), bytes.size()) == 0) {
      return i;
    }
  }
  const auto embedding = jpegEmbedding(bytes);
  if (!embedding) return std::nullopt;
  // The image must be the file's whole picture, upright.
  const bool swaps = swapsSides(embedding->orientation);
  if ((swaps ? embedding->height : embedding->width) != image->encodedWidth() ||
      (swaps ? embedding->width : embedding->height) != image->encodedHeight()) {
    return std::nullopt;
  }
  cairo_surface_t* surface = storedSurface(image, pixels, embedding->orientation);
  if (surface == nullptr) return std::nullopt;
  std::shared_ptr<const std::vector<std::uint8_t>> given;
  if (auto copy = jpegWithoutFillBeforeFrame(bytes)) {
    given = std::make_shared<const std::vector<std::uint8_t>>(namedCopy(std::move(*copy), files_.size()));
  }
  if (!attachJpeg(surface, image, bytes, given)) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  files_.push_back(File{bytes, hash, surface, embedding->orientation, std::move(given)});
  invertedCmyk_ = invertedCmyk_ || embedding->invertedCmyk;
  return files_.size() - 1;
}

std::vector<GivenPictureBytes> CairoJpegPictures::givenBytes() const {
  std::vector<GivenPictureBytes> given;
  constexpr std::string_view kStreamEnd = "endstream";
  for (const File& file : files_) {
    if (file.given) {
      given.push_back(GivenPictureBytes{*file.given, file.bytes});
    } else if (std::search(file.bytes.begin(), file.bytes.end(), kStreamEnd.begin(), kStreamEnd.end()) !=
               file.bytes.end()) {
      // Bytes that hold the keyword that ends a stream: the picture is
      // written anew as itself, its length where its stream is (a reader
      // that looks for the end of a stream whose length stands in an
      // object of its own stops at the keyword).
      given.push_back(GivenPictureBytes{file.bytes, file.bytes});
    }
  }
  return given;
}

std::optional<CairoPicture> CairoJpegPictures::pictureFor(const std::shared_ptr<const Image>& image,
                                                          const Bitmap& pixels) {
  if (!image || pixels.empty()) return std::nullopt;
  auto found = byImage_.find(image->uniqueId());
  if (found == byImage_.end()) found = byImage_.emplace(image->uniqueId(), fileOf(image, pixels)).first;
  if (!found->second) return std::nullopt;
  const File& file = files_[*found->second];
  // The pixels' stored size, and the surface's, which the first pixels of
  // the file drawn gave it.
  const bool swaps = swapsSides(file.orientation);
  const float storedWidth = float(swaps ? pixels.height() : pixels.width());
  const float storedHeight = float(swaps ? pixels.width() : pixels.height());
  const float surfaceWidth = float(cairo_image_surface_get_width(file.surface));
  const float surfaceHeight = float(cairo_image_surface_get_height(file.surface));
  const Matrix toSurface = Matrix::scale(surfaceWidth / storedWidth, surfaceHeight / storedHeight) *
                           storedFromUpright(file.orientation, float(pixels.width()), float(pixels.height()));
  return CairoPicture{cairo_surface_reference(file.surface), toSurface, true};
}

}  // namespace qor::gfx
