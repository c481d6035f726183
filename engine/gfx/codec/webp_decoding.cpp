#include "engine/gfx/codec/webp_decoding.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include <webp/decode.h>
#include <webp/demux.h>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

namespace {
namespace webp_decoding {

using Bytes = std::span<const std::uint8_t>;

// What a decode reads: the bitstream of a still file (the file itself) or
// of an animation's first frame, with its features (its size, whether it
// is lossy, whether it has alpha), and where it lies on the canvas.
struct WebpPicture {
  Bytes bitstream;
  WebPBitstreamFeatures features{};
  int canvasWidth = 0;
  int canvasHeight = 0;
  int left = 0;
  int top = 0;

  bool coversCanvas() const {
    return left == 0 && top == 0 && features.width == canvasWidth && features.height == canvasHeight;
  }
};

std::uint32_t littleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The frames (ANMF chunks) of the file, counted along its chunks up to one
// past `limit`, without reading them: the demuxer keeps a record of every
// frame, which a file of tiny frames would make many of.
std::uint64_t countFrames(Bytes bytes, std::uint64_t limit) {
  if (bytes.size() < 12) return 0;
  const std::size_t end = std::min<std::uint64_t>(bytes.size(), std::uint64_t(littleEndian32(bytes.data() + 4)) + 8);
  std::uint64_t frames = 0;
  for (std::size_t at = 12; at + 8 <= end && frames <= limit;) {
    if (std::memcmp(bytes.data() + at, "ANMF", 4) == 0) ++frames;
    const std::uint64_t size = littleEndian32(bytes.data() + at + 4);
    at = std::size_t(std::min<std::uint64_t>(end, at + 8 + size + (size & 1)));
  }
  return frames;
}

// The first frame of an animated file, as the demuxer finds it; an error
// for a file the demuxer does not take whole (one cut short, a frame
// beyond the canvas) or of more frames than the budget allows.
std::expected<WebpPicture, std::string> firstFrame(Bytes bytes, const DecodeLimits& limits) {
  if (countFrames(bytes, limits.maxFrames) > limits.maxFrames) {
    return std::unexpected("The animated WebP has more than " + std::to_string(limits.maxFrames) +
                           " frames (the setting imageDecoding/maxFrames).");
  }
  const WebPData data{bytes.data(), bytes.size()};
  WebPDemuxer* demuxer = WebPDemux(&data);
  if (demuxer == nullptr) return std::unexpected("Could not read the animated WebP's frames.");
  WebpPicture picture;
  picture.canvasWidth = int(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH));
  picture.canvasHeight = int(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT));
  WebPIterator frame;
  const bool found = WebPDemuxGetFrame(demuxer, 1, &frame) != 0;
  if (found) {
    // The frame's bytes lie in the file's.
    picture.bitstream = Bytes(frame.fragment.bytes, frame.fragment.size);
    picture.left = frame.x_offset;
    picture.top = frame.y_offset;
  }
  WebPDemuxReleaseIterator(&frame);
  WebPDemuxDelete(demuxer);
  if (!found) return std::unexpected("The animated WebP has no frames.");
  if (WebPGetFeatures(picture.bitstream.data(), picture.bitstream.size(), &picture.features) != VP8_STATUS_OK) {
    return std::unexpected("Could not read the header of the WebP's first frame.");
  }
  const WebPBitstreamFeatures& f = picture.features;
  if (f.width < 1 || f.height < 1 || picture.left < 0 || picture.top < 0 ||
      f.width > picture.canvasWidth - picture.left || f.height > picture.canvasHeight - picture.top) {
    return std::unexpected("The WebP's first frame lies outside its canvas.");
  }
  return picture;
}

std::expected<WebpPicture, std::string> readPicture(Bytes bytes, const DecodeLimits& limits) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return std::unexpected("Could not read the WebP header.");
  }
  if (features.has_animation) return firstFrame(bytes, limits);
  return WebpPicture{bytes, features, features.width, features.height, 0, 0};
}

// libwebp decodes the whole picture whatever the output size (and only
// then scales it). A lossless picture is decoded into a buffer of its own
// (4 bytes a pixel), the alpha of a lossy one into a plane (1 byte); the
// canvas is the output's size. Scaled, the rows go through libwebp's
// rescaler as they are decoded; the work counts as for a PNG decoded
// reduced (image_decoding.h).
std::expected<DecodePlan, std::string> planOf(const WebpPicture& picture, const DecodeLimits& limits) {
  const WebPBitstreamFeatures& f = picture.features;
  const ScaledSize size = limits.maxSide > 0 ? fitWithin(picture.canvasWidth, picture.canvasHeight, limits.maxSide)
                                             : ScaledSize{picture.canvasWidth, picture.canvasHeight};
  const int w = size.width, h = size.height;
  const std::uint64_t declared = pixelCount(f.width, f.height);
  const bool reduced = w != picture.canvasWidth || h != picture.canvasHeight;
  const std::uint64_t work = reduced ? std::max(pixelCount(w, h), declared / kReducedWorkDivisor) : declared;
  const bool lossy = f.format == 1;
  const std::uint64_t own = lossy ? (f.has_alpha ? declared : 0) : saturatedBytes(declared, 4);
  DecodePlan plan{EncodedFormat::WebP, w, h, work, saturatedSum(saturatedBytes(pixelCount(w, h), 4), own)};
  plan.opaque = !f.has_alpha && picture.coversCanvas();
  return withinBudget(plan, limits);
}

// Where an edge of the canvas's pixels lies on a canvas scaled from `from`
// pixels to `to`, rounded to the nearest pixel.
int scaledEdge(int edge, int from, int to) {
  return int((2 * std::int64_t(edge) * to + from) / (2 * std::int64_t(from)));
}

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// The picture's place in `out`, a canvas of the plan's size.
PixelRect placeOf(const WebpPicture& picture, const Bitmap& out) {
  const int w = out.width(), h = out.height();
  const int left = scaledEdge(picture.left, picture.canvasWidth, w);
  const int top = scaledEdge(picture.top, picture.canvasHeight, h);
  const int right = scaledEdge(picture.left + picture.features.width, picture.canvasWidth, w);
  const int bottom = scaledEdge(picture.top + picture.features.height, picture.canvasHeight, h);
  // A pixel at least, so that every frame is decoded (and its data checked).
  const int width = std::max(1, right - left), height = std::max(1, bottom - top);
  return PixelRect{std::min(left, w - width), std::min(top, h - height), width, height};
}

// Decodes the picture into `rect` of `out`, scaled where the rectangle's
// size is not the picture's; why not, if it does not decode.
std::optional<std::string> decodeInto(const WebpPicture& picture, const PixelRect& rect, Bitmap& out) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return "The WebP decoder is not usable.";
  config.input = picture.features;
  if (rect.width != picture.features.width || rect.height != picture.features.height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = rect.width;
    config.options.scaled_height = rect.height;
  }
  // At its own size the picture comes straight and is premultiplied as a
  // PNG's pixels are, so that a lossless file holds what the engine wrote:
  // libwebp's own premultiplying rounds differently and would shift the
  // colours of translucent pixels on every round. Scaled, libwebp's
  // rescaler needs premultiplied rows.
  const bool straight = !config.options.use_scaling && picture.features.has_alpha;
  config.output.colorspace = straight ? MODE_BGRA : MODE_bgrA;
  config.output.is_external_memory = 1;
  std::uint8_t* first = out.data() + std::size_t(rect.top) * out.rowBytes() + std::size_t(rect.left) * 4;
  config.output.u.RGBA.rgba = first;
  config.output.u.RGBA.stride = int(out.rowBytes());
  config.output.u.RGBA.size = std::size_t(rect.height - 1) * out.rowBytes() + std::size_t(rect.width) * 4;
  const VP8StatusCode status = WebPDecode(picture.bitstream.data(), picture.bitstream.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return "Could not decode the WebP (status " + std::to_string(int(status)) + ").";
  if (straight) {
    for (int y = 0; y < rect.height; ++y) premultiplyRow(first + std::size_t(y) * out.rowBytes(), rect.width);
  }
  return std::nullopt;
}

}  // namespace webp_decoding
}  // namespace

std::expected<EncodedInfo, std::string> webpInfo(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return std::unexpected("Could not read the WebP header.");
  return EncodedInfo{EncodedFormat::WebP, w, h};
}

std::expected<DecodePlan, std::string> planWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  using namespace webp_decoding;
  auto picture = readPicture(bytes, limits);
  if (!picture) return std::unexpected(picture.error());
  return planOf(*picture, limits);
}

std::expected<Bitmap, std::string> decodeWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  using namespace webp_decoding;
  auto picture = readPicture(bytes, limits);
  if (!picture) return std::unexpected(picture.error());
  auto plan = planOf(*picture, limits);
  if (!plan) return std::unexpected(plan.error());
  // Zeroed: an animation's canvas is transparent around its first frame.
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(plan->width, plan->height));
  if (!bitmap) return std::unexpected("Out of memory for the WebP's pixels.");
  if (auto failure = decodeInto(*picture, placeOf(*picture, *bitmap), *bitmap)) {
    return std::unexpected(std::move(*failure));
  }
  return std::move(*bitmap);
}

}  // namespace qor::gfx
