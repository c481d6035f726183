/*
 * Decodes a GIF held in memory into frames of colour indices with a timeline, then composes full
 * canvases from them on request. `load` opens the data through giflib and runs `GifDecoding`,
 * which fills the container's frames and timeline in step, so that one index serves both. Later a
 * time is mapped to an index and looked up in the frame cache; on a miss the canvas is rebuilt
 * from an earlier cached frame or from the start.
 */
#include "engine/media/gif_container.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"
#include "engine/resources/raster_image.h"

namespace qor::compute {

namespace {

// A cursor into bytes it does not own: both it and the data must outlive the open giflib handle.
struct ReadState {
  const std::uint8_t* position = nullptr;
  std::uint64_t remaining = 0;
};

// Copies at most what is left: a request for 255 bytes with 10 remaining gets 10, and the short
// count tells giflib that the data ended.
int readGifData(GifFileType* gif, GifByteType* destination, int count) {
  auto* state = static_cast<ReadState*>(gif->UserData);
  const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(std::max(count, 0)), state->remaining);
  if (n == 0) return 0;
  std::memcpy(destination, state->position, n);
  state->position += n;
  state->remaining -= n;
  return int(n);
}

Error parseFailed(const std::string& reason) { return Error(ErrorId::UTILS_GIF_PARSE_FAILED, {{"reason", reason}}); }

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

}  // namespace

// The record loop of one file, with the budget it decodes within.
struct GifDecoding {
  GIFContainer& container;
  GifFileType* gif;
  std::uint64_t pixelBudget;
  std::uint64_t byteBudget;
  std::uint64_t maxFrames;
  GraphicsControlBlock pending{};
  bool hasPending = false;
  bool tooManyFrames = false;
  bool tooLong = false;

  void readExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      hasPending = DGifExtensionToGCB(block[0], block + 1, &pending) == GIF_OK;
    }
    // The remaining sub-blocks are read even when unused, because the next record starts only
    // after them.
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) return;
    }
  }

  // False ends decoding: the frame would exceed the budget, or the
  // timeline's milliseconds.
  bool readImage() {
    // Checked before the descriptor is read, so a file with exactly `maxFrames` frames loads and
    // one more sets the flag.
    if (container.frames_.size() >= maxFrames) {
      tooManyFrames = true;
      return false;
    }
    if (DGifGetImageDesc(gif) != GIF_OK) return true;
    // giflib keeps a record of every image it has read and grows that list
    // by one for each: the frames are kept here, so the list never holds
    // more than the one just read.
    forgetSavedImages();
    const GifImageDesc& desc = gif->Image;
    GIFContainer::Frame frame;
    frame.left = desc.Left;
    frame.top = desc.Top;
    frame.width = desc.Width;
    frame.height = desc.Height;
    if (hasPending) {
      frame.disposal = pending.DisposalMode;
      frame.delayMs = pending.DelayTime * 10;
      frame.transparentIndex = pending.TransparentColor;
    }
    // An image's own table takes precedence over the global one. The colours are copied, since
    // giflib frees its tables.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map != nullptr && map->Colors != nullptr) {
      for (int i = 0; i < map->ColorCount; ++i) {
        frame.colors.insert(frame.colors.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
      }
    }
    const std::uint64_t pixels = std::uint64_t(std::max(frame.width, 0)) * std::uint64_t(std::max(frame.height, 0));
    // No flag is set here, so `load` returns the frames read so far. An index takes one byte: a
    // 100x50 frame costs 5000 in both budgets.
    if (pixels > pixelBudget || pixels > byteBudget) return false;
    pixelBudget -= pixels;
    byteBudget -= pixels;
    frame.pixels.assign(pixels, 0);
    if (!readPixels(frame, desc.Interlace)) return true;
    // A zero delay counts as 100 ms, since an empty interval could not be selected by any time. A
    // delay of 5 hundredths gives 50 ms.
    const std::int32_t length = frame.delayMs == 0 ? 100 : frame.delayMs;
    const std::int32_t start = container.totalDurationMs_;
    if (length > std::numeric_limits<std::int32_t>::max() - start) {
      tooLong = true;
      return false;
    }
    container.timeline_.push_back({start, start + length});
    container.totalDurationMs_ = start + length;
    container.frames_.push_back(std::move(frame));
    hasPending = false;
    return true;
  }

  void forgetSavedImages() {
    if (gif->ImageCount <= 1) return;
    // The last record is taken out and its slot blanked before the others are freed, so its colour
    // map survives. The new array comes from `malloc` because giflib resizes and frees it itself.
    SavedImage last = gif->SavedImages[gif->ImageCount - 1];
    gif->SavedImages[gif->ImageCount - 1] = SavedImage{};
    gif->ImageCount -= 1;
    GifFreeSavedImages(gif);
    gif->SavedImages = static_cast<SavedImage*>(std::malloc(sizeof(SavedImage)));
    if (gif->SavedImages == nullptr) {
      if (last.ImageDesc.ColorMap != nullptr) GifFreeMapObject(last.ImageDesc.ColorMap);
      gif->ImageCount = 0;
      return;
    }
    gif->SavedImages[0] = last;
    gif->ImageCount = 1;
  }

  bool readPixels(GIFContainer::Frame& frame, bool interlaced) {
    if (frame.pixels.empty()) return true;
    if (!interlaced) return DGifGetLine(gif, frame.pixels.data(), int(frame.pixels.size())) == GIF_OK;
    std::vector<GifByteType> row(std::size_t(frame.width));
    constexpr int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      // For a height of 10 the passes visit rows 0 and 8, then 4, then 2 and 6, then the odd ones.
      // A row that fails stays at index 0 and the frame is kept, whereas a failed plain frame is
      // dropped.
      for (int y = starts[pass]; y < frame.height; y += steps[pass]) {
        if (DGifGetLine(gif, row.data(), frame.width) == GIF_OK) {
          std::copy(row.begin(), row.end(), frame.pixels.begin() + std::ptrdiff_t(y) * frame.width);
        }
      }
    }
    return true;
  }

  void run() {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    // A read error ends the loop as the terminator does, so a file cut short keeps the frames
    // completed before.
    while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
      if (type == EXTENSION_RECORD_TYPE) readExtension();
      if (type == IMAGE_DESC_RECORD_TYPE && !readImage()) return;
    }
  }
};

Result<std::shared_ptr<GIFContainer>> GIFContainer::load(const types::Data& data, const gfx::DecodeLimits& limits) {
  if (!data.bytes || data.size == 0) return parseFailed("empty data");
  ReadState state{reinterpret_cast<const std::uint8_t*>(data.bytes.get()), data.size};
  int error = 0;
  GifHandle gif(DGifOpen(&state, readGifData, &error));
  if (!gif || error != 0) {
    const char* text = GifErrorString(error);
    return parseFailed(text != nullptr ? text : "unknown error");
  }
  const std::uint64_t canvas = std::uint64_t(std::max(gif->SWidth, 0)) * std::uint64_t(std::max(gif->SHeight, 0));
  // The canvas is the output of every composition: its pixels and bytes
  // come first in the budget.
  if (canvas > limits.maxPixels || canvas > limits.maxBytes / 4) return parseFailed("canvas exceeds the decode budget");
  std::shared_ptr<GIFContainer> container(new GIFContainer());
  container->canvasWidth_ = gif->SWidth;
  container->canvasHeight_ = gif->SHeight;
  // The check above keeps `canvas * 4` within `maxBytes`, so the subtraction cannot wrap. A
  // 100x100 canvas leaves the frames 40000 bytes less.
  GifDecoding decoding{*container, gif.get(), limits.maxPixels, limits.maxBytes - canvas * 4, limits.maxFrames};
  decoding.run();
  if (decoding.tooManyFrames) {
    return parseFailed(fmt::format("more than {} frames (the setting imageDecoding/maxFrames)", limits.maxFrames));
  }
  if (decoding.tooLong) return parseFailed(media::kTimelineTooLong);
  return container;
}

const std::string& GIFContainer::getVideoCodec() const {
  static const std::string codec = "gif";
  return codec;
}

// Makes the frame's area transparent, clamped to the canvas: with a canvas 100 wide, a frame at
// left 90 and 20 wide clears columns 90 to 99.
void GIFContainer::clearRect(const Frame& frame, std::uint8_t* canvas) const {
  const std::int64_t x0 = std::clamp<std::int64_t>(frame.left, 0, canvasWidth_);
  const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t(frame.left) + frame.width, 0, canvasWidth_);
  const std::int64_t y0 = std::clamp<std::int64_t>(frame.top, 0, canvasHeight_);
  const std::int64_t y1 = std::clamp<std::int64_t>(std::int64_t(frame.top) + frame.height, 0, canvasHeight_);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::memset(canvas + (y * canvasWidth_ + x0) * 4, 0, std::size_t(x1 - x0) * 4);
  }
}

// Pixels are written opaque; the transparent index, an index past the
// colour table and a frame without a table leave the canvas as it is.
void GIFContainer::drawFrame(const Frame& frame, std::uint8_t* canvas) const {
  const std::size_t entries = frame.colors.size() / 3;
  for (std::int32_t i = 0; i < frame.height; ++i) {
    const std::int64_t y = std::int64_t(frame.top) + i;
    if (y >= canvasHeight_) break;
    for (std::int32_t j = 0; j < frame.width; ++j) {
      const std::int64_t x = std::int64_t(frame.left) + j;
      if (x >= canvasWidth_) break;
      const std::uint8_t index = frame.pixels[std::size_t(i) * std::size_t(frame.width) + std::size_t(j)];
      if (index == frame.transparentIndex || index >= entries) continue;
      std::uint8_t* p = canvas + (y * canvasWidth_ + x) * 4;
      // The table is stored red first and the canvas is written blue first. Alpha is full, so
      // premultiplied and plain values are equal.
      p[0] = frame.colors[index * 3 + 2];
      p[1] = frame.colors[index * 3 + 1];
      p[2] = frame.colors[index * 3];
      p[3] = 255;
    }
  }
}

std::shared_ptr<gfx::Image> GIFContainer::composeFrame(std::size_t index) const {
  if (index >= frames_.size()) return nullptr;
  auto bitmap = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(canvasWidth_, canvasHeight_));
  if (!bitmap) return nullptr;
  std::uint8_t* canvas = bitmap->data();
  const std::size_t bytes = bitmap->byteSize();
  std::size_t start = 0;
  // Looks back for the nearest cached canvas, using `peek` so that the search does not count as a
  // use. A cached canvas predates its own frame's disposal, which is therefore applied here. For
  // index 5 with frame 3 cached and its disposal 1, only frames 4 and 5 are drawn.
  for (std::size_t k = index; k-- > 0;) {
    const auto cached = cache_.peek(k);
    if (!cached || !cached->readPixels(bitmap->pixmap())) continue;
    // Disposal 3 needs the canvas from before frame k, which the cached image does not hold, so it
    // is wiped and composition starts at frame 0.
    if (frames_[k].disposal == 3) {
      std::memset(canvas, 0, bytes);
    } else {
      start = k + 1;
      if (frames_[k].disposal == 2) clearRect(frames_[k], canvas);
    }
    break;
  }
  std::vector<std::uint8_t> saved;
  for (std::size_t n = start; n <= index; ++n) {
    if (n > start) {
      const Frame& previous = frames_[n - 1];
      if (previous.disposal == 2) clearRect(previous, canvas);
      if (previous.disposal == 3 && saved.size() == bytes) std::memcpy(canvas, saved.data(), bytes);
    }
    // Copied before drawing, for the next round to restore. The requested frame needs no copy, as
    // its disposal is not applied.
    if (frames_[n].disposal == 3 && n < index) saved.assign(canvas, canvas + bytes);
    drawFrame(frames_[n], canvas);
  }
  return gfx::Image::makeFromBitmap(std::move(*bitmap));
}

std::shared_ptr<gfx::Image> GIFContainer::getFrameSkImage(double time) const {
  if (frames_.size() < 2 || totalDurationMs_ <= 0) return composeFrame(0);
  // A time outside the timeline gives frame 0: with three frames of 100 ms, 0.25 s selects frame 2
  // and 0.5 s frame 0.
  const std::size_t index = media::frameAtTime(timeline_, time, 0);
  if (auto hit = cache_.find(index)) return hit;
  auto image = composeFrame(index);
  if (image) cache_.add(index, image);
  return image;
}

std::shared_ptr<IImage> GIFContainer::getFrameImage(double time) const {
  return std::make_shared<RasterImage>(getFrameSkImage(time));
}

}  // namespace qor::compute
