#include "engine/gfx/codec/stb_decoding.h"

#include <climits>
#include <cstdlib>

#include <stb_image.h>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/core/pixel_convert.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// A BMP header of a size stb knows, uncompressed or with bit-field masks
// (stb refuses run-length data), whose rows all lie in the file.
bool bmpPixelsComplete(Bytes b) {
  if (b.size() < 26) return false;
  const std::uint32_t offset = le32(b, 10);
  const std::uint32_t headerSize = le32(b, 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t depth = 0, compression = 0;
  if (headerSize == 12) {
    width = le16(b, 18), height = le16(b, 20), depth = le16(b, 24);
  } else if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (b.size() < 34) return false;
    width = std::int32_t(le32(b, 18)), height = std::int32_t(le32(b, 22));
    depth = le16(b, 28), compression = le32(b, 30);
  } else {
    return false;
  }
  if (compression != 0 && compression != 3) return false;
  height = height < 0 ? -height : height;  // negative: rows top-down
  const std::uint64_t rowBytes = (std::uint64_t(width > 0 ? width : 0) * depth + 31) / 32 * 4;
  if (rowBytes == 0 || height == 0 || offset > b.size()) return false;
  return (b.size() - offset) / rowBytes >= std::uint64_t(height);
}

// Whether the TGA file holds every pixel its header declares. Run-length
// packets are walked (each takes at least one byte, so the walk is bounded
// by the file's size).
bool tgaPixelsComplete(Bytes b) {
  const std::uint64_t width = le16(b, 12);
  const std::uint64_t height = le16(b, 14);
  const std::uint64_t pixelBytes = (b[16] + 7) / 8;
  const std::uint64_t pixels = width * height;
  std::uint64_t at = 18 + std::uint64_t(b[0]);
  if (b[2] == 2 || b[2] == 3) return b.size() >= at + pixels * pixelBytes;
  for (std::uint64_t done = 0; done < pixels;) {
    if (at >= b.size()) return false;
    const std::uint8_t packet = b[at++];
    const std::uint64_t count = (packet & 0x7f) + 1;
    at += (packet & 0x80) ? pixelBytes : count * pixelBytes;
    done += count;
  }
  return at <= b.size();
}

// Whether the GIF holds its first image (the one decoded) whole: the blocks
// before it and its data sub-blocks, up to their terminator, lie in the
// file. stb would leave the pixels of a cut image transparent.
bool gifFirstImageComplete(Bytes b) {
  if (b.size() < 13) return false;
  const auto tableBytes = [](std::uint8_t packed) { return (packed & 0x80) ? std::uint64_t(3) << ((packed & 7) + 1) : 0; };
  std::uint64_t at = 13 + tableBytes(b[10]);
  const auto skipSubBlocks = [&] {
    while (at < b.size()) {
      const std::uint8_t length = b[at++];
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  while (at < b.size()) {
    const std::uint8_t introducer = b[at++];
    if (introducer == 0x21) {
      ++at;  // the extension's label
      if (!skipSubBlocks()) return false;
      continue;
    }
    // The trailer or bytes that are no block: stb tells what is wrong.
    if (introducer != 0x2C) return true;
    if (at + 9 > b.size()) return false;
    at += 9 + tableBytes(b[at + 8]) + 1;  // the descriptor, its table, the LZW code size
    return skipSubBlocks();
  }
  return false;
}

std::expected<void, std::string> checkComplete(EncodedFormat format, Bytes bytes) {
  if (bytes.size() > std::size_t(INT_MAX)) return std::unexpected("The image data is too large.");
  if (format == EncodedFormat::BMP && !bmpPixelsComplete(bytes)) {
    return std::unexpected("The BMP header is not one the decoder reads, or the file is truncated.");
  }
  if (format == EncodedFormat::TGA && !tgaPixelsComplete(bytes)) return std::unexpected("The TGA file is truncated.");
  if (format == EncodedFormat::GIF && !gifFirstImageComplete(bytes)) return std::unexpected("The GIF file is truncated.");
  return {};
}

// Unpremultiplied 8-bit RGBA rows into a premultiplied BGRA bitmap.
void premultiplyRGBA(const std::uint8_t* src, Bitmap& dst) {
  const std::size_t n = std::size_t(dst.width()) * dst.height();
  std::uint8_t* d = dst.data();
  for (std::size_t i = 0; i < n; ++i, src += 4, d += 4) {
    const unsigned a = src[3];
    d[0] = premulByte(src[2], a);
    d[1] = premulByte(src[1], a);
    d[2] = premulByte(src[0], a);
    d[3] = std::uint8_t(a);
  }
}

}  // namespace

std::expected<EncodedInfo, std::string> stbInfo(EncodedFormat format, Bytes bytes) {
  int w = 0, h = 0, n = 0;
  if (bytes.size() > std::size_t(INT_MAX) || !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) {
    return std::unexpected("Could not read the image header.");
  }
  return EncodedInfo{format, w, h};
}

std::expected<DecodePlan, std::string> planStb(EncodedFormat format, Bytes bytes, const DecodeLimits& limits) {
  if (auto complete = checkComplete(format, bytes); !complete) return std::unexpected(complete.error());
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) {
    return std::unexpected(std::string("Could not read the image header: ") + stbi_failure_reason());
  }
  // stb's RGBA result and the premultiplied copy of it; a GIF first holds
  // its canvas, the background under it and a byte of disposal history for
  // every pixel of the logical screen.
  const std::uint64_t pixels = pixelCount(w, h);
  const std::uint64_t peak = saturatedBytes(pixels, format == EncodedFormat::GIF ? 9 : 8);
  return withinBudget(DecodePlan{format, w, h, pixels, peak}, limits);
}

std::expected<Bitmap, std::string> decodeStb(EncodedFormat format, Bytes bytes, const DecodeLimits& limits) {
  auto plan = planStb(format, bytes, limits);
  if (!plan) return std::unexpected(plan.error());
  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!rgba || w != plan->width || h != plan->height) {
    if (rgba) stbi_image_free(rgba);
    return std::unexpected(std::string("Could not decode the image: ") + stbi_failure_reason());
  }
  // Allocated only now: stb has let go of its working buffers.
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(w, h));
  if (bitmap) premultiplyRGBA(rgba, *bitmap);
  stbi_image_free(rgba);
  if (!bitmap) return std::unexpected("Out of memory for the image's pixels.");
  return std::move(*bitmap);
}

}  // namespace qor::gfx
