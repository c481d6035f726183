#include "engine/gfx/codec/png_chunks.h"

#include <algorithm>
#include <cstring>

namespace qor::gfx {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

std::uint32_t read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The chunk type as text, each byte that is no letter shown as "?".
std::string typeName(const std::uint8_t* type) {
  std::string name(reinterpret_cast<const char*>(type), 4);
  for (char& c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '?';
  }
  return name;
}

}  // namespace

std::optional<std::string> checkPngChunks(std::span<const std::uint8_t> bytes, PngChunkReading reading) {
  const bool inPieces = reading == PngChunkReading::ImageDataInPieces;
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return "The data is no PNG file.";
  }
  for (std::size_t at = sizeof kSignature; at < bytes.size();) {
    const std::size_t left = bytes.size() - at;
    if (left < 8) return "The PNG ends inside a chunk header.";
    const std::uint32_t length = read32(bytes.data() + at);
    const std::uint8_t* type = bytes.data() + at + 4;
    const bool idat = std::memcmp(type, "IDAT", 4) == 0;
    if (length > kLargestPngChunk) {
      return "The PNG's " + typeName(type) + " chunk declares " + std::to_string(length) +
             " bytes, more than a chunk may hold.";
    }
    // Image data read in small pieces as it is inflated is checked chunk by
    // chunk as it is reached: a file cut short there fails its decode.
    if (idat && inPieces) break;
    // The data and the CRC-32 after it.
    if (std::uint64_t(length) + 4 > left - 8) {
      return "The PNG's " + typeName(type) + " chunk declares " + std::to_string(length) + " bytes, but only " +
             std::to_string(std::max<std::size_t>(left - 8, 4) - 4) + " follow.";
    }
    if (std::memcmp(type, "IEND", 4) == 0) break;
    at += 12 + std::size_t(length);
  }
  return std::nullopt;
}

}  // namespace qor::gfx
