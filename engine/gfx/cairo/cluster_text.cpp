#include "engine/gfx/cairo/cluster_text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qor::gfx {

namespace {

bool isNoncharacter(std::uint32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// The code point of the well-formed UTF-8 sequence at `i` and its length in
// bytes; a length of 0 when the bytes there are no such sequence.
std::pair<std::uint32_t, std::size_t> decodeAt(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return {b, 1};
  std::size_t extra = 0;
  std::uint32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, c = b & 0x07;
  } else {
    return {0, 0};
  }
  if (i + extra >= text.size()) return {0, 0};
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto n = static_cast<unsigned char>(text[i + k]);
    if ((n & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (n & 0x3F);
  }
  if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
    return {0, 0};
  }
  return {c, extra + 1};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::optional<ClusterText> clusterTextOf(std::string_view text, std::span<const std::uint32_t> clusters) {
  ClusterText result;
  result.text.reserve(text.size());
  // The offsets (in `text`) after each noncharacter of four bytes, which
  // the three bytes of U+FFFD replace: each moves the offsets after it back
  // by one.
  std::vector<std::uint32_t> shortenedAt;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = decodeAt(text, i);
    if (length == 0) return std::nullopt;
    if (isNoncharacter(c)) {
      result.text += kReplacement;
      if (length == 4) shortenedAt.push_back(std::uint32_t(i + length));
    } else {
      result.text.append(text.substr(i, length));
    }
    i += length;
  }
  result.clusters.reserve(clusters.size());
  for (const std::uint32_t offset : clusters) {
    const auto before = std::upper_bound(shortenedAt.begin(), shortenedAt.end(), offset) - shortenedAt.begin();
    result.clusters.push_back(offset - std::uint32_t(before));
  }
  return result;
}

}  // namespace qor::gfx
