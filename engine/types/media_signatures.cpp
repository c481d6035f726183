/*
 * Recognises formats that need more than a fixed prefix, by checking header bits, the layout of
 * text or a chain of chunks. The tests are independent of one another, keep no state and answer
 * false as soon as a rule is broken. They check the size before they read, and the subtitle tests
 * look at no more than 100 bytes of text.
 */
#include "engine/types/media_signatures.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qor::utils {

namespace {

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool holdsTimeStamp(std::string_view text) {
  const auto colons = std::count(text.begin(), text.end(), ':');
  const bool fraction = text.find_first_of(",.") != std::string_view::npos;
  return colons >= 2 && fraction;
}

std::uint32_t readBigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

}  // namespace

bool isMP3FrameHeader(const std::uint8_t* bytes, std::uint64_t size) {
  if (size < 4 || bytes[0] != 0xFF) return false;
  const std::uint8_t b1 = bytes[1];
  // Layer bits of 00 are reserved; this also turns away AAC in ADTS framing, which can begin with
  // FF F1.
  if (((b1 >> 1) & 0x03) == 0) return false;
  if ((b1 & 0xF0) != 0xF0 && b1 != 0xE2 && b1 != 0xE3) return false;
  const std::uint8_t b2 = bytes[2];
  // FF FB 90 passes, for example: its layer bits are 01, its bitrate index is 9 and its sample
  // rate index is 0.
  return (b2 >> 4) != 0x0F && ((b2 >> 2) & 0x03) != 0x03;
}

bool isUtf16SubRip(const std::uint8_t* bytes, std::uint32_t size) {
  if (size < 30) return false;
  const bool little = bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool big = bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (!little && !big) return false;
  const std::uint32_t m = std::min<std::uint32_t>(size, 100);
  // The code unit at a byte offset, as (high byte, low byte).
  auto unit = [&](std::uint32_t offset) {
    const std::uint8_t first = bytes[offset];
    const std::uint8_t second = bytes[offset + 1];
    return little ? std::pair{second, first} : std::pair{first, second};
  };
  auto isAscii = [&](std::uint32_t offset, char c) {
    const auto [high, low] = unit(offset);
    return high == 0 && low == std::uint8_t(c);
  };
  // A control character other than a tab or a line break among the first 19 code units rules the
  // text out.
  for (std::uint32_t offset = 2; offset <= 38 && offset + 1 < m; offset += 2) {
    const auto [high, low] = unit(offset);
    if (high == 0 && low < 0x20 && low != '\t' && low != '\n' && low != '\r') return false;
  }
  {
    const auto [high, low] = unit(2);
    if (high != 0 || !isDigit(low)) return false;
  }
  std::uint32_t arrow = 0;
  // The bound leaves room for three whole code units, so the last byte read, at offset + 5, is
  // still below m.
  for (std::uint32_t offset = 2; offset + 6 <= m; offset += 2) {
    if (isAscii(offset, '-') && isAscii(offset + 2, '-') && isAscii(offset + 4, '>')) {
      arrow = offset;
      break;
    }
  }
  // Also covers an arrow that was not found, which is left at 0, and keeps arrow - 22 at 2 or
  // more, past the byte order mark.
  if (arrow < 24) return false;
  for (std::uint32_t offset = arrow - 22; offset <= arrow; offset += 2) {
    if (isAscii(offset, ':') || isAscii(offset, ',')) return true;
  }
  return false;
}

bool isUtf8SubRip(const std::uint8_t* bytes, std::uint64_t size) {
  std::uint64_t start = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
  const std::uint64_t length = std::min<std::uint64_t>(size - start, 100);
  const std::string_view text(reinterpret_cast<const char*>(bytes + start), length);
  for (const char c : text) {
    const auto byte = std::uint8_t(c);
    if (!(byte >= 0x20 && byte <= 0x7F) && byte != '\t' && byte != '\n' && byte != '\r') return false;
  }
  std::size_t i = 0;
  if (text.empty() || !isDigit(std::uint8_t(text[0]))) return false;
  while (i < text.size() && isDigit(std::uint8_t(text[i]))) ++i;
  if (i >= text.size() || (text[i] != '\r' && text[i] != '\n')) return false;
  while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
  const std::size_t timing = i;
  if (text.size() - timing < 5) return false;
  // In "1\n00:00:01,000 --> 00:00:02,000" the timing line starts at 2 and the arrow text at 14, so
  // `before` and `after` are the two 12-character time stamps.
  const std::size_t arrow = text.find(" --> ", timing);
  if (arrow == std::string_view::npos || arrow - timing > 30) return false;
  const std::string_view before = text.substr(timing, arrow - timing);
  const std::string_view after = text.substr(arrow + 5, 12);
  return holdsTimeStamp(before) && holdsTimeStamp(after);
}

bool isAnimatedPng(const std::uint8_t* bytes, std::uint64_t size) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return false;
  std::uint64_t offset = 8;
  // Each chunk: length, type, data, CRC. The length is checked against the
  // bytes left before anything past the type is read.
  while (size - offset >= 8) {
    // Held in 64 bits, so that adding 12 to a length near 0xFFFFFFFF does not wrap.
    const std::uint64_t length = readBigEndian32(bytes + offset);
    const std::string_view type(reinterpret_cast<const char*>(bytes + offset + 4), 4);
    if (type == "acTL") return true;
    if (type == "IDAT") return false;
    // The first test keeps the subtraction in the second from wrapping. Once both are passed,
    // offset stays within size, which the loop condition relies on. A 13-byte IHDR chunk at offset
    // 8 leads on to offset 33.
    if (length > size - offset - 8 || size - offset - 8 - length < 4) return false;
    offset += 12 + length;
  }
  return false;
}

}  // namespace qor::utils
