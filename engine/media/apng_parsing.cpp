// The chunk walk of an animated PNG and the PNG files of its frames.
#include <array>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "engine/media/apng_container.h"

namespace qor::media {

namespace {

// Each byte is widened to 32 bits before its shift: a byte promoted to int and shifted left by 24
// could run into the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Picks the chunks that readChunk saves and buildFramePng repeats in each frame's file.
bool isColourChunk(std::string_view type) {
  for (std::string_view kind : {"PLTE", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "bKGD", "pHYs"}) {
    if (type == kind) return true;
  }
  return false;
}

// Returns the running CRC without the final inversion, which writeCrc applies. The table is built
// once, on the first call.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// What one chunk leaves for the next. While `open` is set, a fcTL has been read and its frame is
// not yet in image.frames. animatedDefault says that a fcTL came before the first IDAT, which
// makes the default image a frame of the animation.
struct WalkState {
  std::uint64_t maxFrames = 0;
  bool ihdr = false, actl = false, idat = false, open = false, animatedDefault = false;
  APNGFrame frame;
};

// Keeps the frame being read, within the frame limit.
Result<void> closeFrame(APNGImage& image, WalkState& w) {
  // With no frame open this succeeds, so the first fcTL and IEND need no check of their own.
  if (!w.open) return {};
  w.open = false;
  // With maxFrames 2, the third frame to close finds two kept and fails.
  if (image.frames.size() >= w.maxFrames) {
    return Error(ErrorId::UTILS_APNG_TOO_MANY_FRAMES,
                 {{"reason", fmt::format("more than {} (the setting imageDecoding/maxFrames)", w.maxFrames)}});
  }
  image.frames.push_back(std::move(w.frame));
  return {};
}

Result<void> readControl(const std::uint8_t* d, std::uint32_t length, APNGImage& image, WalkState& w) {
  if (!w.actl) return Error(ErrorId::UTILS_APNG_FCTL_BEFORE_ACTL);
  if (auto kept = closeFrame(image, w); !kept.hasValue()) return kept;
  w.frame = APNGFrame{};
  if (length != 26) return Error(ErrorId::UTILS_APNG_INVALID_FCTL);
  APNGFrame& f = w.frame;
  // Bytes 0 to 3 hold the sequence number, which is not read, so the fields start at 4.
  f.width = be32(d + 4);
  f.height = be32(d + 8);
  f.xOffset = be32(d + 12);
  f.yOffset = be32(d + 16);
  f.delayNum = std::uint16_t((d[20] << 8) | d[21]);
  f.delayDen = std::uint16_t((d[22] << 8) | d[23]);
  f.disposeOp = d[24];
  f.blendOp = d[25];
  if (f.disposeOp > 2 || f.blendOp > 1) return Error(ErrorId::UTILS_APNG_INVALID_FCTL);
  if (!w.idat) w.animatedDefault = true;
  w.open = true;
  return {};
}

// `h` is the offset of the chunk's length field: the type is at h + 4, the data at h + 8. loadAPNG
// has already checked that the data and CRC end within the file. Types not named here are ignored.
Result<void> readChunk(std::string_view type, std::uint32_t h, std::uint32_t length, APNGImage& image, WalkState& w) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data.bytes.get());
  const std::uint8_t* d = bytes + h + 8;
  if (type == "IHDR") {
    if (length != 13 || w.ihdr) return Error(ErrorId::UTILS_APNG_INVALID_IHDR);
    // All 13 bytes are kept because buildFramePng reuses the last five, bit depth to interlace
    // method, for every frame.
    image.ihdr.assign(d, d + 13);
    image.canvasWidth = be32(d);
    image.canvasHeight = be32(d + 4);
    if (image.canvasWidth == 0 || image.canvasHeight == 0) return Error(ErrorId::UTILS_APNG_ZERO_CANVAS);
    w.ihdr = true;
  } else if (type == "acTL") {
    // An acTL after the first IDAT cannot describe the default image.
    if (!w.ihdr || length != 8 || w.actl || w.idat) return Error(ErrorId::UTILS_APNG_INVALID_ACTL);
    image.numPlays = be32(d + 4);
    w.actl = true;
  } else if (type == "fcTL") {
    return readControl(d, length, image, w);
  } else if (type == "IDAT") {
    if (!w.ihdr) return Error(ErrorId::UTILS_APNG_IDAT_BEFORE_IHDR);
    w.idat = true;
    // Pixel data is recorded as a span of image.data, not copied. Without a fcTL before it, the
    // IDAT is just the still image and belongs to no frame.
    if (w.open && w.animatedDefault) w.frame.dataSpans.push_back({h + 8, length});
  } else if (type == "fdAT") {
    if (!w.open) return Error(ErrorId::UTILS_APNG_FDAT_WITHOUT_FCTL);
    if (length < 4) return Error(ErrorId::UTILS_APNG_FDAT_WITHOUT_SEQ);
    // The data opens with a 4-byte sequence number that an IDAT must not contain. For h = 100 and
    // length = 54 the span is 50 bytes from offset 112.
    w.frame.dataSpans.push_back({h + 12, length - 4});
  } else if (type == "IEND") {
    return closeFrame(image, w);
  } else if (isColourChunk(type) && !w.idat) {
    // The chunk is saved whole, with length, type and CRC (12 bytes around the data), so it can be
    // written back unchanged.
    image.extraChunks.emplace_back(bytes + h, bytes + h + 12 + length);
  }
  return {};
}

Result<void> checkFrames(const APNGImage& image) {
  if (image.frames.empty()) return Error(ErrorId::UTILS_APNG_NO_FRAMES);
  for (const APNGFrame& f : image.frames) {
    if (f.dataSpans.empty()) return Error(ErrorId::UTILS_APNG_FRAME_NO_PIXEL_DATA);
    if (f.width == 0 || f.height == 0) return Error(ErrorId::UTILS_APNG_FRAME_ZERO_DIMENSIONS);
    // The sums are 64-bit: in 32 bits an offset of 0xFFFFFFFF plus a width of 1 would wrap to 0
    // and pass.
    if (std::uint64_t(f.xOffset) + f.width > image.canvasWidth || std::uint64_t(f.yOffset) + f.height > image.canvasHeight) {
      return Error(ErrorId::UTILS_APNG_FRAME_OUT_OF_CANVAS);
    }
  }
  return {};
}

void writeU32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

// Appends the CRC of out[from, end).
void writeCrc(std::vector<std::uint8_t>& out, std::size_t from) {
  writeU32BE(out, crc32(out.data() + from, out.size() - from) ^ 0xFFFFFFFFu);
}

}  // namespace

Result<APNGImage> loadAPNG(const types::Data& data, std::uint64_t maxFrames) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.bytes.get());
  if (bytes == nullptr || data.size < 8) return Error(ErrorId::UTILS_APNG_DATA_TOO_SMALL);
  if (std::memcmp(bytes, kSignature, 8) != 0) return Error(ErrorId::UTILS_APNG_INVALID_SIGNATURE);
  APNGImage image;
  image.data = data;
  const std::uint64_t size = data.size;
  WalkState w;
  w.maxFrames = maxFrames;
  for (std::uint64_t h = 8; size >= 16 && h + 8 <= size;) {
    const std::uint32_t length = be32(bytes + h);
    // A chunk that runs past the end stops the walk without an error of its own. A frame still
    // open is then not kept, and the checks below judge what was gathered.
    if (h + 12 + std::uint64_t(length) > size) break;
    const std::string_view type(reinterpret_cast<const char*>(bytes + h + 4), 4);
    if (auto handled = readChunk(type, std::uint32_t(h), length, image, w); !handled.hasValue()) return handled.error();
    h += 12 + std::uint64_t(length);
  }
  if (!w.actl) return Error(ErrorId::UTILS_APNG_MISSING_ACTL);
  if (auto checked = checkFrames(image); !checked.hasValue()) return checked.error();
  return image;
}

// Builds a still PNG of the frame's own size, with all its spans joined in one IDAT. Offsets,
// delay, dispose and blend codes are not in it, so placing the frame on the canvas is left to the
// caller.
Result<std::vector<std::uint8_t>> buildFramePng(const APNGImage& image, std::size_t index) {
  if (index >= image.frames.size()) return Error(ErrorId::UTILS_APNG_FRAME_INDEX_OUT_OF_RANGE);
  if (image.ihdr.size() != 13) return Error(ErrorId::UTILS_APNG_MISSING_IHDR);
  const APNGFrame& frame = image.frames[index];
  std::uint64_t total = 0;
  for (const ChunkSpan& span : frame.dataSpans) total += span.length;
  // PNG limits a chunk's length to 2^31 - 1.
  if (total > 0x7FFFFFFFu) return Error(ErrorId::UTILS_APNG_FRAME_NO_PIXEL_DATA);
  std::vector<std::uint8_t> out(kSignature, kSignature + 8);
  writeU32BE(out, 13);
  // Taken after the length is written, because a chunk's CRC covers its type and data but not its
  // length.
  const std::size_t ihdr = out.size();
  out.insert(out.end(), {'I', 'H', 'D', 'R'});
  writeU32BE(out, frame.width);
  writeU32BE(out, frame.height);
  out.insert(out.end(), image.ihdr.begin() + 8, image.ihdr.end());
  writeCrc(out, ihdr);
  for (const auto& chunk : image.extraChunks) out.insert(out.end(), chunk.begin(), chunk.end());
  writeU32BE(out, std::uint32_t(total));
  const std::size_t idat = out.size();
  out.insert(out.end(), {'I', 'D', 'A', 'T'});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data.bytes.get());
  for (const ChunkSpan& span : frame.dataSpans) out.insert(out.end(), bytes + span.offset, bytes + span.offset + span.length);
  writeCrc(out, idat);
  writeU32BE(out, 0);
  const std::size_t iend = out.size();
  out.insert(out.end(), {'I', 'E', 'N', 'D'});
  writeCrc(out, iend);
  return out;
}

}  // namespace qor::media
