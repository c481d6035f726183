/*
 * Judges a font by the glyph count HarfBuzz reports for one of its faces.
 */
#include "engine/gfx/font_file_check.h"

#include <hb.h>

#include <limits>

namespace qor::gfx {

bool isUsableFontFile(std::span<const std::byte> bytes, unsigned faceIndex) {
  // HarfBuzz takes the length as an unsigned int, so the cast below would cut a larger size short.
  if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned>::max()) return false;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, faceIndex);
  const bool usable = hb_face_get_glyph_count(face) > 0;
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return usable;
}

}  // namespace qor::gfx
