#include "engine/gfx/image_codec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <png.h>
#include <webp/decode.h>

#include "engine/gfx/decode_budget.h"
#include "engine/gfx/jpeg_decoding.h"
#include "engine/gfx/pixel_convert.h"
#include "engine/gfx/stb_decoding.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Decoded = std::expected<Bitmap, std::string>;
using Planned = std::expected<DecodePlan, std::string>;

bool startsWith(Bytes b, std::initializer_list<std::uint8_t> magic) {
  if (b.size() < magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), b.begin());
}

std::optional<Bitmap> allocateN32(int w, int h) { return Bitmap::allocate(ImageInfo::makeN32Premul(w, h)); }

// --- PNG through libpng's simplified interface, which reports errors in
// the image record instead of jumping out ---

// A record whose header has been read; frees what libpng holds when it goes.
struct PngReader {
  png_image image;
  PngReader() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngReader() { png_image_free(&image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool begin(Bytes bytes) { return png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0; }
  int width() const { return int(std::min<png_uint_32>(image.width, INT_MAX)); }
  int height() const { return int(std::min<png_uint_32>(image.height, INT_MAX)); }
};

// libpng decodes the rows (of every interlace pass) straight into the
// pixels: nothing of the image's size besides them.
Planned pngPlan(const PngReader& reader, const DecodeLimits& limits) {
  const std::uint64_t pixels = pixelCount(reader.width(), reader.height());
  return withinBudget(DecodePlan{EncodedFormat::PNG, reader.width(), reader.height(), pixels, saturatedBytes(pixels, 4)},
                      limits);
}

Planned planPng(Bytes bytes, const DecodeLimits& limits) {
  PngReader reader;
  if (!reader.begin(bytes)) return std::unexpected(std::string("Could not read the PNG header: ") + reader.image.message);
  return pngPlan(reader, limits);
}

Decoded decodePng(Bytes bytes, const DecodeLimits& limits) {
  PngReader reader;
  if (!reader.begin(bytes)) return std::unexpected(std::string("Could not read the PNG header: ") + reader.image.message);
  auto plan = pngPlan(reader, limits);
  if (!plan) return std::unexpected(plan.error());
  auto bitmap = allocateN32(plan->width, plan->height);
  if (!bitmap) return std::unexpected("Out of memory for the PNG's pixels.");
  // (Whether the file has alpha: a colour type with it, or transparency.)
  const bool opaque = (reader.image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
  reader.image.format = PNG_FORMAT_BGRA;
  // libpng writes unpremultiplied BGRA; premultiply in place afterwards.
  if (!png_image_finish_read(&reader.image, nullptr, bitmap->data(), 0, nullptr)) {
    return std::unexpected(std::string("Could not decode the PNG: ") + reader.image.message);
  }
  if (opaque) return std::move(*bitmap);
  std::uint8_t* p = bitmap->data();
  for (std::size_t i = 0, n = std::size_t(bitmap->width()) * bitmap->height(); i < n; ++i, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    p[0] = premulByte(p[0], a);
    p[1] = premulByte(p[1], a);
    p[2] = premulByte(p[2], a);
  }
  return std::move(*bitmap);
}

// --- WebP: decodes straight into premultiplied BGRA, scaled on request ---

// libwebp decodes the whole declared picture whatever the output size (and
// only then scales it). A lossless picture is decoded into a buffer of its
// own (4 bytes a pixel), the alpha of a lossy one into a plane (1 byte).
Planned webpPlan(const WebPBitstreamFeatures& features, const DecodeLimits& limits) {
  int w = features.width, h = features.height;
  if (limits.maxSide > 0 && std::max(w, h) > limits.maxSide) {
    const double s = double(limits.maxSide) / std::max(w, h);
    w = std::max(1, int(std::lround(w * s)));
    h = std::max(1, int(std::lround(h * s)));
  }
  const std::uint64_t declared = pixelCount(features.width, features.height);
  const bool lossy = features.format == 1;
  const std::uint64_t own = lossy ? (features.has_alpha ? declared : 0) : saturatedBytes(declared, 4);
  return withinBudget(DecodePlan{EncodedFormat::WebP, w, h, declared, saturatedBytes(pixelCount(w, h), 4) + own}, limits);
}

Planned planWebp(Bytes bytes, const DecodeLimits& limits) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return std::unexpected("Could not read the WebP header.");
  }
  return webpPlan(features, limits);
}

Decoded decodeWebp(Bytes bytes, const DecodeLimits& limits) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return std::unexpected("The WebP decoder is not usable.");
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
    return std::unexpected("Could not read the WebP header.");
  }
  auto plan = webpPlan(config.input, limits);
  if (!plan) return std::unexpected(plan.error());
  if (plan->width != config.input.width || plan->height != config.input.height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = plan->width;
    config.options.scaled_height = plan->height;
  }
  auto bitmap = allocateN32(plan->width, plan->height);
  if (!bitmap) return std::unexpected("Out of memory for the WebP's pixels.");
  config.output.colorspace = MODE_bgrA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bitmap->data();
  config.output.u.RGBA.stride = int(bitmap->rowBytes());
  config.output.u.RGBA.size = bitmap->byteSize();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return std::unexpected("Could not decode the WebP (status " + std::to_string(int(status)) + ").");
  return std::move(*bitmap);
}

// TGA files carry no signature: the header must describe an uncompressed
// or run-length true-colour or grey image without a colour map, of a depth
// the format has, with pixels, and the file must be longer than its header.
// (A colour map type of 0 also keeps every other format's signature out.)
bool looksLikeTga(Bytes b) {
  if (b.size() <= 18) return false;
  const std::uint8_t colorMapType = b[1];
  const std::uint8_t imageType = b[2];
  const int width = b[12] | (b[13] << 8);
  const int height = b[14] | (b[15] << 8);
  const std::uint8_t depth = b[16];
  const bool trueColor = imageType == 2 || imageType == 10;
  const bool grey = imageType == 3 || imageType == 11;
  const bool depthFits = trueColor ? (depth == 16 || depth == 24 || depth == 32) : depth == 8;
  // Bits 6 and 7 of the descriptor (interleaving) are always 0.
  return colorMapType == 0 && (trueColor || grey) && depthFits && width > 0 && height > 0 && (b[17] & 0xC0) == 0;
}

}  // namespace

EncodedFormat detectFormat(Bytes b) {
  if (startsWith(b, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return EncodedFormat::PNG;
  if (startsWith(b, {0xff, 0xd8, 0xff})) return EncodedFormat::JPEG;
  if (b.size() >= 12 && startsWith(b, {'R', 'I', 'F', 'F'}) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    return EncodedFormat::WebP;
  }
  if (startsWith(b, {'G', 'I', 'F', '8', '9', 'a'}) || startsWith(b, {'G', 'I', 'F', '8', '7', 'a'})) {
    return EncodedFormat::GIF;
  }
  if (startsWith(b, {'B', 'M'})) return EncodedFormat::BMP;
  if (looksLikeTga(b)) return EncodedFormat::TGA;
  return EncodedFormat::Unknown;
}

std::expected<EncodedInfo, std::string> readEncodedInfo(Bytes bytes) {
  const EncodedFormat format = detectFormat(bytes);
  switch (format) {
    case EncodedFormat::PNG: {
      PngReader reader;
      if (!reader.begin(bytes)) return std::unexpected(std::string("Could not read the PNG header: ") + reader.image.message);
      return EncodedInfo{format, reader.width(), reader.height()};
    }
    case EncodedFormat::JPEG: return jpegInfo(bytes);
    case EncodedFormat::WebP: {
      int w = 0, h = 0;
      if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return std::unexpected("Could not read the WebP header.");
      return EncodedInfo{format, w, h};
    }
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: return stbInfo(format, bytes);
    default: return std::unexpected("Unknown image format.");
  }
}

std::expected<DecodePlan, std::string> planDecode(Bytes bytes, const DecodeLimits& limits) {
  switch (const EncodedFormat format = detectFormat(bytes)) {
    case EncodedFormat::PNG: return planPng(bytes, limits);
    case EncodedFormat::JPEG: return planJpeg(bytes, limits);
    case EncodedFormat::WebP: return planWebp(bytes, limits);
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: return planStb(format, bytes, limits);
    default: return std::unexpected("Unknown image format.");
  }
}

std::expected<Bitmap, std::string> decodeImage(Bytes bytes, const DecodeLimits& limits) {
  switch (const EncodedFormat format = detectFormat(bytes)) {
    case EncodedFormat::PNG: return decodePng(bytes, limits);
    case EncodedFormat::JPEG: return decodeJpeg(bytes, limits);
    case EncodedFormat::WebP: return decodeWebp(bytes, limits);
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: return decodeStb(format, bytes, limits);
    default: return std::unexpected("Unknown image format.");
  }
}

}  // namespace qor::gfx
