// A page's content stream of many thousands of operators (an underlayer's
// outline of a page of glyphs) as several streams, compressed side by side
// on the cores the process may run on: a page's contents are its streams'
// data one after another, parted between tokens (here after a line of the
// outline that the inks' rewrite wrote itself), so that readers draw the
// same operators. Compressing the 1.5 MB of the outline of a page of 80
// text paragraphs on one core took a quarter of its export.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gfx/codec/zlib_stream.h"

namespace qor::gfx {

// A range [first, second) of a stream's data whose every line ends with an
// operator, so that the data may be parted after any of its line breaks.
using PartableRange = std::pair<std::size_t, std::size_t>;

// The least a part of a parted stream holds.
inline constexpr std::size_t kMinContentPart = std::size_t(128) << 10;

// The most parts a stream is parted into.
inline constexpr std::size_t kMaxContentParts = 4;

// Where `data` is parted into at most `parts` parts of about equal size and
// of at least `minPart` bytes each: the ends of the parts but the last, in
// order, each right after a line break within one of `partable` (in order,
// within the data). None where the data stays whole.
std::vector<std::size_t> contentCuts(std::string_view data, std::span<const PartableRange> partable,
                                     std::size_t parts, std::size_t minPart);

// Each part of `data` (parted at `cuts`) as a zlib stream at libdeflate's
// `level`, the parts but the first on threads of their own, each with a
// compressor of its own. A part whose stream did not fit its bound is
// empty (stored as it is by the caller). Throws std::bad_alloc where a
// compressor, a buffer or a thread cannot be had.
std::vector<ZlibStream> compressedParts(std::string_view data, std::span<const std::size_t> cuts, int level);

}  // namespace qor::gfx
