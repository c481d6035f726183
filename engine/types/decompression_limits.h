// What a compressed document from outside (a scene string, an archive's
// compressed document entry) may grow to as it comes out of its
// compression: its bytes, and how many times its compressed size beyond
// its first MiB. The engine's own compressed documents grow a hundred times
// or so; these stop a few kilobytes that hold a gibibyte of text whose runs
// of white space and strings each keep to the budgets of its text
// (json_limits.h).
#pragma once

#include <cstddef>
#include <limits>

namespace qor::types {

// The settings that hold the limits (0 or less sets none).
inline constexpr const char* kDecompressedSizeSetting = "documents/maxDecompressedSize";
inline constexpr const char* kCompressionRatioSetting = "documents/maxCompressionRatio";

// A document of at most this many bytes is never refused for its ratio.
inline constexpr std::size_t kRatioFreeBytes = std::size_t{1} << 20;

// The limits of one decompression; the largest size sets none.
struct DecompressionLimits {
  std::size_t maxSize = std::numeric_limits<std::size_t>::max();
  std::size_t maxRatio = std::numeric_limits<std::size_t>::max();
  // maxSize was grown with the blocks a document may make
  // ("documents/maxBlocks"): the refusal names both settings.
  bool sizeGrownWithBlocks = false;
};

// Whether `produced` bytes out of `compressed` keep to `limits`.
inline bool keepsToDecompressionLimits(std::size_t produced, std::size_t compressed,
                                       const DecompressionLimits& limits) {
  if (produced > limits.maxSize) return false;
  if (produced <= kRatioFreeBytes || limits.maxRatio == std::numeric_limits<std::size_t>::max()) return true;
  return static_cast<unsigned __int128>(limits.maxRatio) * compressed >= produced;
}

}  // namespace qor::types
