#include "engine/gfx/codec/png_writing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

#include "engine/gfx/codec/png_filters.h"
#include "engine/gfx/codec/zlib_stream.h"

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

constexpr std::array<Byte, 8> kPngFileSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// IDAT chunks of at most this many bytes, so that readers with a limit on
// one chunk read the file.
constexpr std::size_t kMaxIdatBytes = std::size_t(1) << 20;

void putPngWord(std::vector<Byte>& out, std::uint32_t v) {
  const Byte bytes[4] = {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

void appendPngChunk(std::vector<Byte>& out, const char (&type)[5], std::span<const Byte> data) {
  putPngWord(out, std::uint32_t(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // libdeflate answers a null buffer (an empty span's) with its initial
  // value, not the CRC it is given: an empty chunk's CRC is its type's.
  std::uint32_t crc = libdeflate_crc32(0, type, 4);
  if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
  putPngWord(out, crc);
}

// All rows, each behind its filter type byte.
std::unique_ptr<Byte[]> filteredPngRows(const PngRows& rows, const PngEffort& effort) {
  const std::size_t length = std::size_t(rows.width) * std::size_t(rows.channels);
  const std::size_t stride = length + 1;
  auto filtered = std::make_unique_for_overwrite<Byte[]>(stride * std::size_t(rows.height));
  // The row read, the one above it (zeros above the first) and the trials.
  const std::size_t room = std::size_t(rows.width) * 4 + 1;
  std::vector<Byte> current(room), previous(room), scratch(room);
  PngFilter filter = PngFilter::None;
  for (int y = 0; y < rows.height; ++y) {
    rows.read(y, current.data());
    if (effort.bandRows > 0 && y % effort.bandRows == 0) {
      filter = choosePngFilter(current.data(), previous.data(), scratch.data(), length, rows.channels);
    }
    applyPngFilter(filter, current.data(), previous.data(), filtered.get() + std::size_t(y) * stride, length,
                   rows.channels);
    current.swap(previous);
  }
  return filtered;
}

std::vector<Byte> headerData(const PngRows& rows) {
  std::vector<Byte> h;
  putPngWord(h, std::uint32_t(rows.width));
  putPngWord(h, std::uint32_t(rows.height));
  // 8 bits, RGB or RGBA, deflate, adaptive filtering, not interlaced.
  const Byte rest[5] = {8, Byte(rows.channels == 3 ? 2 : 6), 0, 0, 0};
  h.insert(h.end(), rest, rest + 5);
  return h;
}

// The iCCP chunk's data: the profile's name, the compression method and the
// profile as a zlib stream.
std::vector<Byte> profileData(std::span<const Byte> icc) {
  static constexpr char kName[] = "ICC profile";
  std::vector<Byte> data(kName, kName + sizeof kName);
  data.push_back(0);
  const ZlibStream profile = zlibStream(9, icc);
  if (profile.size == 0) return {};
  data.insert(data.end(), profile.bytes.get(), profile.bytes.get() + profile.size);
  return data;
}

}  // namespace

PngEffort pngEffort(int compressionLevel) {
  // The deflate levels of libdeflate (0 stores, 1 to 12) for the levels 0 to
  // 9: at 5, the default, libdeflate's first level of lazy matching, in
  // three quarters of the time of its level 6, for files 2 to 4 % larger
  // of exported pages (up to 10 % of flat graphics with hard edges), about
  // as large as zlib's level 5 gave with a filter tried for every row;
  // level 9 takes libdeflate's first level of optimal parsing, several times
  // the time of level 8 for a few percent (less time than zlib's level 9
  // took, for a smaller file).
  static constexpr std::array<int, 10> kDeflateLevels = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10};
  const int level = std::clamp(compressionLevel, 0, 9);
  return PngEffort{kDeflateLevels[std::size_t(level)], level == 0 ? 0 : 8};
}

QORResult<EncodedBytes> writePng(const PngRows& rows, const PngEffort& effort, std::span<const std::uint8_t> icc) {
  if (rows.width <= 0 || rows.height <= 0 || (rows.channels != 3 && rows.channels != 4) || !rows.read) {
    return makeError(ErrorId::ENCODE_IMAGE_PNG_FAILED);
  }
  try {
    const std::size_t filteredSize =
        (std::size_t(rows.width) * std::size_t(rows.channels) + 1) * std::size_t(rows.height);
    ZlibStream stream;
    {
      const auto filtered = filteredPngRows(rows, effort);
      stream = zlibStream(effort.deflateLevel, std::span(filtered.get(), filteredSize));
    }
    if (stream.size == 0) return makeError(ErrorId::ENCODE_IMAGE_PNG_FAILED);
    const std::vector<Byte> profile = icc.empty() ? std::vector<Byte>{} : profileData(icc);
    if (!icc.empty() && profile.empty()) return makeError(ErrorId::ENCODE_IMAGE_PNG_FAILED);
    EncodedBytes out;
    const std::size_t chunks = stream.size / kMaxIdatBytes + 1;
    out.reserve(kPngFileSignature.size() + 25 + (profile.empty() ? 0 : profile.size() + 12) + stream.size +
                12 * chunks + 12);
    out.insert(out.end(), kPngFileSignature.begin(), kPngFileSignature.end());
    appendPngChunk(out, "IHDR", headerData(rows));
    if (!profile.empty()) appendPngChunk(out, "iCCP", profile);
    for (std::size_t at = 0; at < stream.size; at += kMaxIdatBytes) {
      const std::size_t size = std::min(kMaxIdatBytes, stream.size - at);
      appendPngChunk(out, "IDAT", std::span<const Byte>(stream.bytes.get() + at, size));
    }
    appendPngChunk(out, "IEND", {});
    return out;
  } catch (const std::bad_alloc&) {
    return makeError(ErrorId::ENCODE_IMAGE_PNG_OOM);
  }
}

}  // namespace qor::gfx
