// The fallback-font table: which numbered fallback font of the engine's
// bundle shows which code points. Entries are (first code point << 8) |
// font index, sorted by code point, strictly ascending; an entry's index
// serves the code points up to the next entry's. The first entry is code
// point 0, the last 0x110000 (index 0), which only closes the range before
// it. Stored gzip-compressed in the program (built from the bundle's font
// list), inflated on request.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qor::utils {

// The inflated table; null when it cannot be inflated.
std::unique_ptr<std::vector<std::uint32_t>> loadFontLookupTable();

// The font index of the code point: that of the last entry whose code point
// is at most `codePoint`; 0 for an empty table or a code point below the
// first entry.
std::uint8_t lookupFallbackFontIndex(std::span<const std::uint32_t> table, std::uint32_t codePoint);

}  // namespace qor::utils
