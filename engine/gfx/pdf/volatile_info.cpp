/*
 * Follows the trailer's /Info reference to its dictionary and overwrites entries in place, using
 * the parsed views' pointers to find their offsets. A lookup that fails leaves the bytes
 * untouched.
 */
#include "engine/gfx/pdf/volatile_info.h"

#include <algorithm>
#include <string_view>

#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/original_objects.h"

namespace qor::gfx {

void blankVolatileInfo(std::span<std::uint8_t> bytes, const OriginalObjects& objects) {
  const auto trailer = readPdfDictionary(objects.trailer());
  const auto reference = trailer ? trailer->value("/Info") : std::nullopt;
  const auto info = reference ? pdfReference(*reference) : std::nullopt;
  const auto body = info ? objects.body(*info) : std::nullopt;
  const auto dict = body ? readPdfDictionary(*body) : std::nullopt;
  if (!dict) return;
  const char* file = reinterpret_cast<const char*>(bytes.data());
  for (const PdfEntry& entry : dict->entries) {
    if (entry.key != "/CreationDate" && entry.key != "/ModDate" && entry.key != "/Producer") continue;
    // Only literal strings are blanked; a hexadecimal string or a reference stays.
    if (!entry.value.starts_with('(') || !entry.value.ends_with(')')) continue;
    const std::size_t begin = std::size_t(entry.key.data() - file);
    const std::size_t end = std::size_t(entry.value.data() + entry.value.size() - file);
    if (entry.key.data() < file || end > bytes.size()) continue;
    // Key and value go together, with the gap between them: "/ModDate (x)" becomes 12 spaces,
    // which a PDF reader skips as white space.
    std::fill(bytes.begin() + std::ptrdiff_t(begin), bytes.begin() + std::ptrdiff_t(end), std::uint8_t(' '));
  }
}

}  // namespace qor::gfx
