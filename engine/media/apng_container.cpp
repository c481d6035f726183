/*
 * Composes the frames of an animated PNG into full-canvas pictures on demand. A time is mapped to
 * a frame index and looked up in the cache; on a miss, a walk draws from the nearest frame whose
 * starting canvas is known up to the wanted one, blending and disposing on the way. Walks leave
 * snapshots in the cache and mark frames that do not decode, and both change where later walks
 * start, so const calls still alter the container.
 */
#include "engine/media/apng_container.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/resources/raster_image.h"

namespace qor::compute {

namespace {

std::int32_t frameLengthMs(const media::APNGFrame& frame) {
  // A denominator of 0 counts as 100, so 5 over 0 is 5000 / 100 = 50 ms. A delay under 1 ms, zero
  // included, becomes 100 ms, which gives every frame a length on the timeline.
  const std::uint32_t den = frame.delayDen == 0 ? 100 : frame.delayDen;
  const std::uint32_t num = std::uint32_t(frame.delayNum) * 1000u;
  return num < den ? 100 : std::int32_t(num / den);
}

// Makes the frame's rectangle transparent; it has to lie within the canvas, as the rows are not
// clipped here.
void clearRect(std::uint8_t* canvas, std::uint32_t canvasWidth, const media::APNGFrame& f) {
  for (std::uint32_t y = f.yOffset; y < f.yOffset + f.height; ++y) {
    std::memset(canvas + (std::size_t(y) * canvasWidth + f.xOffset) * 4, 0, std::size_t(f.width) * 4);
  }
}

// Premultiplied source over destination, per channel.
inline std::uint8_t over(std::uint8_t s, std::uint8_t d, std::uint8_t sa) {
  // Adding 127 rounds to the nearest: s 100, d 200, sa 128 give 100 + (25400 + 127) / 255 = 200.
  // With premultiplied input s is at most sa, so the sum stays within 255.
  return std::uint8_t(s + (d * (255 - sa) + 127) / 255);
}

}  // namespace

Result<std::shared_ptr<APNGContainer>> APNGContainer::make(media::APNGImage image, const gfx::DecodeLimits& limits) {
  const std::uint64_t canvas = std::uint64_t(image.canvasWidth) * image.canvasHeight;
  // Width and height must also fit a signed 32-bit number, because the size getters and ImageInfo
  // take them as such.
  if (canvas > limits.maxPixels || canvas > limits.maxBytes / 8 || image.canvasWidth > 0x7FFFFFFFu ||
      image.canvasHeight > 0x7FFFFFFFu) {
    return Error(ErrorId::UTILS_APNG_INVALID_IHDR);
  }
  std::int64_t totalMs = 0;
  // Summed in 64 bits and checked before construction, since the constructor adds the same lengths
  // up in 32 bits.
  for (const media::APNGFrame& frame : image.frames) totalMs += frameLengthMs(frame);
  if (totalMs > std::numeric_limits<std::int32_t>::max()) {
    return Error(ErrorId::UTILS_APNG_DURATION_TOO_LONG, {{"reason", std::string(media::kTimelineTooLong)}});
  }
  // The cache budget is what all frames take at 4 bytes a pixel, held between 100 and 512 MiB: 10
  // frames of 100 x 100 need 400000 bytes and get 100 MiB.
  const std::uint64_t wanted = 4 * std::uint64_t(image.frames.size()) * canvas;
  const std::uint64_t budget = std::clamp<std::uint64_t>(wanted, std::uint64_t(100) << 20, std::uint64_t(512) << 20);
  return std::shared_ptr<APNGContainer>(new APNGContainer(std::move(image), limits, budget));
}

APNGContainer::APNGContainer(media::APNGImage image, const gfx::DecodeLimits& limits, std::uint64_t budget)
    : image_(std::move(image)), limits_(limits), cache_(budget), undecodable_(image_.frames.size(), false) {
  for (const media::APNGFrame& frame : image_.frames) {
    const std::int32_t length = frameLengthMs(frame);
    // Each interval starts where the last one ended: lengths of 100 and 50 ms give 0 to 100 and
    // 100 to 150.
    timeline_.push_back({totalDurationMs_, totalDurationMs_ + length});
    totalDurationMs_ += length;
  }
}

const std::string& APNGContainer::getVideoCodec() const {
  static const std::string codec = "apng";
  return codec;
}

// Decodes the frame's PNG and draws it into its rectangle; false when it
// cannot be decoded (the frame is then left out).
bool APNGContainer::drawFrame(const media::APNGFrame& frame, std::size_t index, std::uint8_t* canvas) const {
  // Counted before anything can fail, so failed tries are included.
  ++decodedFrames_;
  auto png = media::buildFramePng(image_, index);
  if (!png.hasValue()) return false;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(png.value()));
  auto decoded = gfx::makeImageFromEncoded(bytes, limits_);
  if (!decoded) return false;
  const gfx::Bitmap* pixels = (*decoded)->bitmap();
  // The rows below are copied by the frame's size, so a picture of another size would be read past
  // its end.
  if (pixels == nullptr || std::uint32_t(pixels->width()) != frame.width ||
      std::uint32_t(pixels->height()) != frame.height) {
    return false;
  }
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* src = pixels->data() + std::size_t(y) * pixels->rowBytes();
    std::uint8_t* dst = canvas + ((std::size_t(frame.yOffset) + y) * image_.canvasWidth + frame.xOffset) * 4;
    // Blend 0 replaces the rectangle, transparent pixels included; any other value draws over what
    // is there.
    if (frame.blendOp == 0) {
      std::memcpy(dst, src, std::size_t(frame.width) * 4);
      continue;
    }
    for (std::uint32_t x = 0; x < frame.width; ++x, src += 4, dst += 4) {
      const std::uint8_t sa = src[3];
      if (sa == 255) std::memcpy(dst, src, 4);
      else if (sa != 0) for (int c = 0; c < 4; ++c) dst[c] = over(src[c], dst[c], sa);
    }
  }
  return true;
}

bool APNGContainer::coversCanvas(const media::APNGFrame& frame) const {
  return frame.xOffset == 0 && frame.yOffset == 0 && frame.width == image_.canvasWidth &&
         frame.height == image_.canvasHeight;
}

std::size_t APNGContainer::startCanvas(std::size_t index, gfx::Bitmap& canvas, bool& startsDrawn) const {
  const auto& frames = image_.frames;
  startsDrawn = false;
  for (std::size_t m = index + 1; m-- > 0;) {
    // A kept frame before it, whose disposal leaves a canvas of its own.
    if (m < index && frames[m].disposeOp != 2) {
      // Cached pictures show a frame before its disposal, so a clearing has to be done here.
      // Disposal 2 is left out above, because the canvas it brings back cannot be had from the
      // frame's own picture.
      if (const auto kept = cache_.peek(m); kept && kept->readPixels(canvas.pixmap())) {
        if (frames[m].disposeOp == 1) clearRect(canvas.data(), image_.canvasWidth, frames[m]);
        return m + 1;
      }
    }
    const media::APNGFrame& frame = frames[m];
    // A frame that replaces the whole canvas draws the same over any: what
    // it leaves for the frames after it is its own too, unless its
    // disposal brings back the canvas before it.
    const bool replaces = coversCanvas(frame) && frame.blendOp == 0 && !undecodable_[m];
    // Clearing a frame that covers the canvas leaves it empty, whatever was drawn earlier.
    const bool clearedBefore = m > 0 && coversCanvas(frames[m - 1]) && frames[m - 1].disposeOp == 1;
    if (m == 0 || clearedBefore || (replaces && (m == index || frame.disposeOp != 2))) {
      std::memset(canvas.data(), 0, canvas.byteSize());
      // Set only when the empty canvas stands in for real content the frame will overwrite. For
      // the first frame, or after a full clearing, empty is the true canvas even if the frame
      // fails to decode.
      startsDrawn = replaces && !clearedBefore && m > 0;
      return m;
    }
  }
  return 0;
}

std::shared_ptr<gfx::Image> APNGContainer::composeFrame(std::size_t index) const {
  const auto& frames = image_.frames;
  if (index >= frames.size()) return nullptr;
  const gfx::ImageInfo info =
      gfx::ImageInfo::makeN32Premul(std::int32_t(image_.canvasWidth), std::int32_t(image_.canvasHeight));
  auto bitmap = gfx::Bitmap::allocate(info);
  if (!bitmap) return nullptr;
  // A walk whose first frame was to replace the canvas but does not decode
  // shows the canvas before it instead: it starts again further back.
  while (!walk(index, *bitmap)) {
  }
  return gfx::Image::makeFromBitmap(std::move(*bitmap));
}

bool APNGContainer::walk(std::size_t index, gfx::Bitmap& bitmap) const {
  const auto& frames = image_.frames;
  std::uint8_t* canvas = bitmap.data();
  const std::size_t bytes = bitmap.byteSize();
  bool startsDrawn = false;
  const std::size_t start = startCanvas(index, bitmap, startsDrawn);
  const std::uint64_t canvasPixels = std::uint64_t(image_.canvasWidth) * image_.canvasHeight;
  std::uint64_t pixelsSinceKept = 0;
  std::size_t framesSinceKept = 0;
  std::vector<std::uint8_t> saved;
  for (std::size_t d = start; d <= index; ++d) {
    const media::APNGFrame& frame = frames[d];
    // Saved before drawing, as disposal 2 has to bring back the canvas without this frame.
    if (frame.disposeOp == 2) saved.assign(canvas, canvas + bytes);
    // Elsewhere in the walk a frame that does not decode is just left out.
    if (!drawFrame(frame, d, canvas) && d == start && startsDrawn) {
      undecodable_[d] = true;
      return false;
    }
    // The wanted frame is shown before its own disposal, so the walk stops here.
    if (d == index) break;
    // A long walk keeps frames on its way, so that a seek back into it
    // starts near: after kSnapshotFrames frames or kSnapshotCanvases
    // canvases' worth of decoded pixels, whichever comes first, so that
    // the copies cost a small share of the walk.
    pixelsSinceKept += std::uint64_t(frame.width) * frame.height;
    ++framesSinceKept;
    const bool due = framesSinceKept >= kSnapshotFrames || pixelsSinceKept >= kSnapshotCanvases * canvasPixels;
    // Frames with disposal 2 are no use as a start. The counts then run on, so the next suitable
    // frame is kept instead.
    if (due && frame.disposeOp != 2 && !cache_.peek(d)) {
      // Without memory for the copy the walk goes on; only the snapshot is lost.
      if (auto copy = gfx::Bitmap::allocate(bitmap.info())) {
        std::memcpy(copy->data(), canvas, bytes);
        cache_.add(d, gfx::Image::makeFromBitmap(std::move(*copy)));
      }
      pixelsSinceKept = 0;
      framesSinceKept = 0;
    }
    if (frame.disposeOp == 2 && saved.size() == bytes) std::memcpy(canvas, saved.data(), bytes);
    if (frame.disposeOp == 1) clearRect(canvas, image_.canvasWidth, frame);
  }
  return true;
}

std::shared_ptr<gfx::Image> APNGContainer::getFrameSkImage(double time) const {
  if (image_.frames.empty()) return nullptr;
  std::size_t index = 0;
  // A single frame is shown at any time, without asking the timeline.
  if (image_.frames.size() > 1 && totalDurationMs_ >= 1) {
    index = media::frameAtTime(timeline_, time, image_.frames.size() - 1);
  }
  if (auto hit = cache_.find(index)) return hit;
  auto image = composeFrame(index);
  // A failed composition is not cached, so the next call tries again.
  if (image) cache_.add(index, image);
  return image;
}

std::shared_ptr<IImage> APNGContainer::getFrameImage(double time) const {
  return std::make_shared<RasterImage>(getFrameSkImage(time));
}

}  // namespace qor::compute
