// The elements of an SVG document counted from its text, without parsing
// it: the start tags outside comments, CDATA sections and processing
// instructions. Markup in the document type's entity values counts once
// where it is declared (its expansions are counted once the document is
// parsed).
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::gfx {

// The start tags of `text`, counted up to one past `limit` (the scan stops
// there).
std::uint64_t countSvgElementTags(std::string_view text, std::uint64_t limit);

}  // namespace qor::gfx
