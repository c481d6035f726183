/*
 * Compares the size that a leading ID3v2 header declares with the bytes at hand; only an overrun
 * becomes an error.
 */
#include "engine/media/id3_tag.h"

#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace qor::media {

std::optional<Error> checkId3Tag(const types::Data& data) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.bytes.get());
  if (bytes == nullptr || data.size < 10 || std::memcmp(bytes, "ID3", 3) != 0) return std::nullopt;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (bytes[i] >= 0x80) return std::nullopt;  // no tag header: the decoder finds no tag either
    // Seven bits a byte, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257.
    size = (size << 7) | bytes[i];
  }
  // The declared size leaves out the 10-byte header and the footer of the same length, so both are
  // added here.
  const std::uint64_t whole = 10 + size + ((bytes[5] & 0x10) != 0 ? 10 : 0);
  if (whole <= data.size) return std::nullopt;
  Error error(ErrorId::COMPUTE_MP3_PARSE_TRACK_DATA_FAILED);
  error.entries()[0].context =
      fmt::format("the ID3v2 tag at byte 0 declares {} bytes, more than the {} bytes of the file from there", whole,
                  data.size);
  return error;
}

}  // namespace qor::media
