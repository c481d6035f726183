// The entries of a PDF's document information that differ from one
// writing of the same document to the next: its creation and modification
// dates, and the producer (which names the version of Cairo that wrote
// it). Blanked, so that a document's bytes depend only on what it shows.
#pragma once

#include <cstdint>
#include <span>

namespace qor::gfx {

class OriginalObjects;

// Blanks with spaces the /CreationDate, /ModDate and /Producer entries of
// the information dictionary that the trailer of `objects` names, in
// `bytes`, the file `objects` was read from. The bytes keep their offsets,
// so the cross-reference table stays valid; a file without such a
// dictionary is left as it is.
void blankVolatileInfo(std::span<std::uint8_t> bytes, const OriginalObjects& objects);

}  // namespace qor::gfx
