/*
 * Decides whether HarfBuzz can use font bytes and, for bytes it refused, finds words for the
 * reason. The reason comes from the leading bytes first and from MIME detection last; it does not
 * repeat the check, so it only makes sense after a refusal.
 */
#include "engine/gfx/text/font_file_check.h"

#include <hb.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/types/data.h"
#include "engine/types/mime_detection.h"
#include "engine/types/uri.h"

namespace qor::gfx {

bool isUsableFontFile(std::span<const std::byte> bytes, unsigned faceIndex) {
  // HarfBuzz takes an unsigned length; a larger size would be cut by the cast below.
  if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned>::max()) return false;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, faceIndex);
  // A face HarfBuzz cannot read is an empty face, not null, so the glyph count tells.
  const bool usable = hb_face_get_glyph_count(face) > 0;
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return usable;
}

std::string fontRefusalReason(std::span<const std::byte> bytes) {
  if (bytes.empty()) return "the file is empty";
  if (bytes.size() > std::numeric_limits<unsigned>::max()) return "the file is larger than 4 GiB";
  const auto begins = [&](std::string_view tag) {
    return bytes.size() >= tag.size() && std::memcmp(bytes.data(), tag.data(), tag.size()) == 0;
  };
  if (begins("wOFF") || begins("wOF2")) return "WOFF fonts are not read: convert the font to TrueType or OpenType";
  // The explicit length keeps the tag's zero bytes; as a C string it would be empty and match
  // every file.
  if (begins(std::string_view("\x00\x01\x00\x00", 4)) || begins("OTTO") || begins("true") || begins("ttcf")) {
    return "its font tables do not pass the check (a table directory or glyph count that is broken)";
  }
  types::Data view;
  // Aliasing an empty owner makes a pointer that never frees the caller's bytes.
  view.bytes = std::shared_ptr<std::byte[]>(std::shared_ptr<std::byte[]>{}, const_cast<std::byte*>(bytes.data()));
  view.size = std::uint32_t(bytes.size());
  const types::MimeType type = utils::detectMimeType(types::URI(), view);
  if (type == types::MimeType::Unknown || type == types::MimeType::None) return "the file is no TrueType or OpenType font";
  return "the file is " + types::mimeTypeToString(type) + ", not a TrueType or OpenType font";
}

}  // namespace qor::gfx
