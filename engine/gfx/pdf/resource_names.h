// Cairo lists a picture in a page's resources once for each time the page
// draws it, so a page that shows one picture twice names it twice in one
// dictionary. Such a PDF is read fine, but a dictionary with a key twice is
// not valid PDF: the repeats are blanked here.
#pragma once

#include <cstdint>
#include <span>

namespace qor::gfx {

class OriginalObjects;

// Blanks with spaces every repeat of a name in the /XObject dictionaries
// that the objects of `objects` hold (in their own dictionaries and in
// those nested in them, never in stream data or strings), in `bytes`, the
// file `objects` was read from. The bytes keep their offsets, so the
// cross-reference table stays valid; a dictionary that is not a list of
// names and references is left as it is.
void blankRepeatedResourceNames(std::span<std::uint8_t> bytes, const OriginalObjects& objects);

}  // namespace qor::gfx
