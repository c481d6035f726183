#include "engine/gfx/codec/jpeg_embedding.h"

#include <cstddef>
#include <cstring>

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t embeddingU16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

constexpr std::uint8_t kBaseline = 0xC0;
constexpr std::uint8_t kProgressive = 0xC2;
constexpr std::uint8_t kDefineHuffman = 0xC4;
constexpr std::uint8_t kDefineArithmetic = 0xCC;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kDefineLines = 0xDC;

// The markers that begin a frame: 0xC0 to 0xCF but the tables' (0xC4,
// 0xCC) and the reserved 0xC8.
bool isFrameMarker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != kDefineHuffman && marker != kDefineArithmetic &&
         marker != 0xC8;
}

// What the markers say, as far as the colour model goes.
struct Markers {
  bool frame = false;
  bool scan = false;
  bool jfif = false;
  bool adobe = false;
  int adobeTransform = -1;
  std::uint8_t ids[4] = {};
  JpegEmbedding embedding;
};

// The frame header's body: 8-bit samples, a size, 1, 3 or 4 components
// with sampling factors of 1 to 4.
bool readFrame(Bytes body, Markers& m) {
  if (body.size() < 6 || body[0] != 8) return false;
  const int height = int(embeddingU16(body.data() + 1));
  const int width = int(embeddingU16(body.data() + 3));
  const int components = body[5];
  if (height == 0 || width == 0 || (components != 1 && components != 3 && components != 4)) return false;
  if (body.size() != 6 + 3 * std::size_t(components)) return false;
  for (int c = 0; c < components; ++c) {
    const std::uint8_t sampling = body[6 + 3 * std::size_t(c) + 1];
    const int h = sampling >> 4, v = sampling & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return false;
    m.ids[c] = body[6 + 3 * std::size_t(c)];
  }
  m.embedding.width = width;
  m.embedding.height = height;
  m.embedding.components = components;
  return true;
}

// Past the entropy-coded data that starts at `at`: to the next marker that
// is neither a stuffed byte nor a restart marker; the file's size where
// none follows.
std::size_t afterEntropyData(Bytes b, std::size_t at) {
  while (at + 1 < b.size()) {
    if (b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7) && b[at + 1] != 0xFF) {
      return at;
    }
    ++at;
  }
  return b.size();
}

// Walks the markers from SOI to EOI; false where they do not lead there
// or name something a reader may take otherwise.
bool walk(Bytes b, Markers& m) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 2 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == kEndOfImage) return m.frame && m.scan;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) return false;
    if (at + 4 > b.size()) return false;
    const std::size_t length = embeddingU16(b.data() + at + 2);
    if (length < 2 || length > b.size() - at - 2) return false;
    const Bytes body = b.subspan(at + 4, length - 2);
    at += 2 + length;
    if (isFrameMarker(marker)) {
      if (m.frame || (marker != kBaseline && marker != kProgressive) || !readFrame(body, m)) return false;
      m.frame = true;
    } else if (marker == kDefineArithmetic || marker == kDefineLines) {
      return false;
    } else if (marker == 0xE0 && body.size() >= 5 && std::memcmp(body.data(), "JFIF\0", 5) == 0) {
      m.jfif = true;
    } else if (marker == 0xEE && body.size() >= 12 && std::memcmp(body.data(), "Adobe", 5) == 0) {
      m.adobe = true;
      m.adobeTransform = body[11];
    } else if (marker == kStartOfScan) {
      if (!m.frame) return false;
      m.scan = true;
      at = afterEntropyData(b, at);
    }
  }
  return false;
}

// Whether libjpeg and a PDF reader take the components alike. A reader
// transforms three components from YCbCr unless Adobe's marker says
// otherwise (transform 0); libjpeg also reads JFIF's marker and the
// components' ids ("R", "G", "B" are RGB, 1, 2, 3 YCbCr), in an order that
// its versions differ on: only files on which every order agrees pass.
// Four components need Adobe's marker (plain CMYK, transform 0, or YCCK,
// 2), the convention the engine decodes them in.
bool sameColourModel(Markers& m) {
  switch (m.embedding.components) {
    case 1: return true;
    case 3: {
      const bool rgbIds = m.ids[0] == 'R' && m.ids[1] == 'G' && m.ids[2] == 'B';
      const bool ycbcrIds = m.ids[0] == 1 && m.ids[1] == 2 && m.ids[2] == 3;
      if (!m.adobe || m.adobeTransform == 1) return !rgbIds;
      return m.adobeTransform == 0 && !m.jfif && !ycbcrIds;
    }
    case 4:
      m.embedding.invertedCmyk = true;
      return m.adobe && (m.adobeTransform == 0 || m.adobeTransform == 2);
    default: return false;
  }
}

}  // namespace

std::optional<JpegEmbedding> jpegEmbedding(Bytes file) {
  Markers m;
  if (!walk(file, m) || !sameColourModel(m)) return std::nullopt;
  m.embedding.orientation = encodedOrientation(EncodedFormat::JPEG, file);
  return m.embedding;
}

std::optional<std::vector<std::uint8_t>> jpegWithoutFillBeforeFrame(Bytes file) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return std::nullopt;
  // The segments from the start of the file to the frame header, each
  // copied without the fill bytes before it, then the rest as it is.
  std::vector<std::uint8_t> out(file.begin(), file.begin() + 2);
  bool filled = false;
  std::size_t at = 2;
  while (at + 1 < file.size() && file[at] == 0xFF) {
    const std::uint8_t marker = file[at + 1];
    if (marker == 0xFF) {
      filled = true;
      ++at;
      continue;
    }
    if (isFrameMarker(marker) || marker == kStartOfScan || marker == kEndOfImage || at + 4 > file.size()) break;
    const std::size_t length = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)
                                   ? 2
                                   : 2 + std::size_t(embeddingU16(file.data() + at + 2));
    if (length > file.size() - at) break;
    out.insert(out.end(), file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + length));
    at += length;
  }
  if (!filled) return std::nullopt;
  out.insert(out.end(), file.begin() + std::ptrdiff_t(at), file.end());
  return out;
}

}  // namespace qor::gfx
