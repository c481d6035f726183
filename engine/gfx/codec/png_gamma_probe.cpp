/*
 * Builds in memory a small greyscale PNG that carries the given gamma and has one pixel for each
 * value its depth can hold: 256 by 1 at 8 bits, 256 by 256 at 16.
 */
#include "engine/gfx/codec/png_gamma_probe.h"

#include <array>
#include <new>
#include <span>

#include <libdeflate.h>

#include "engine/gfx/codec/zlib_stream.h"

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

// PNG's integers are big-endian: 256 becomes 0, 0, 1, 0.
void putWord(std::vector<Byte>& out, std::uint32_t v) {
  const Byte bytes[4] = {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

// The length counts the data alone, while the CRC covers the type and the data. The type's closing
// zero is left out of both.
void appendChunk(std::vector<Byte>& out, const char (&type)[5], std::span<const Byte> data) {
  putWord(out, std::uint32_t(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t crc = libdeflate_crc32(0, type, 4);
  // IEND has no data, and libdeflate answers a null pointer with its starting value, which would
  // lose the CRC of the type.
  if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
  putWord(out, crc);
}

// Every row behind the filter type byte of no filter.
std::vector<Byte> probeRows(bool deep) {
  const int height = deep ? 256 : 1;
  std::vector<Byte> rows;
  rows.reserve(std::size_t(height) * (1 + 256 * (deep ? 2 : 1)));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 256; ++x) {
      const unsigned value = pngGammaProbeValue(x, y);
      // Samples of 16 bits are stored high byte first.
      if (deep) rows.push_back(Byte(value >> 8));
      rows.push_back(Byte(value));
    }
  }
  return rows;
}

}  // namespace

std::vector<std::uint8_t> pngGammaProbe(std::uint32_t gamma, bool deep) {
  static constexpr std::array<Byte, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<Byte> png(kSignature.begin(), kSignature.end());
  std::vector<Byte> header;
  putWord(header, 256);
  putWord(header, deep ? 256 : 1);
  // Grey, deflate, adaptive filtering, not interlaced.
  header.insert(header.end(), {Byte(deep ? 16 : 8), 0, 0, 0, 0});
  appendChunk(png, "IHDR", header);
  std::vector<Byte> gammaData;
  putWord(gammaData, gamma);
  // The gamma must stand before the image data to apply to it.
  appendChunk(png, "gAMA", gammaData);
  const std::vector<Byte> rows = probeRows(deep);
  const ZlibStream stream = zlibStream(1, rows);
  // An empty stream means compression failed; it is thrown, so a returned probe is complete.
  if (stream.size == 0) throw std::bad_alloc();
  appendChunk(png, "IDAT", std::span<const Byte>(stream.bytes.get(), stream.size));
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace qor::gfx
