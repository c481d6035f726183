// The fonts of the earlier built-in font set that old text documents refer
// to by a legacy reference ("//velmar.dravik.fonts/archivo_semibold"): for
// each reference, the URI of the typeface it belongs to and the sub-family
// of its font within that typeface. The table is built once, on first use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::designblocks {

struct LegacyFontRow {
  std::string typefaceUri;
  std::string subFamily;
};

// The row of a legacy reference, or null for a reference the table lacks.
const LegacyFontRow* findLegacyFontRow(std::string_view reference);

// The number of references the table knows.
std::size_t legacyFontRowCount();

}  // namespace qor::designblocks
