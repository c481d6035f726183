// Ids of an SVG document numbered within the document. Cairo names some of
// what it defines (surfaces, images) with numbers it counts over the whole
// process, so the same drawing written twice would differ in its ids; after
// renumbering, a document's bytes depend only on what it shows.
#pragma once

#include <string>
#include <string_view>

namespace qor::gfx {

// `svg` with every id it defines or names (in id="…", href="#…" and
// url(#…)) renamed to its leading non-digit part (its kind: "image",
// "surface", "glyph", …) followed by the number of ids of that kind seen
// before it, in the order ids first appear. Ids without a digit keep their
// names. Definitions and references stay consistent; one pass over the
// text.
std::string numberSvgIdsPerDocument(std::string_view svg);

}  // namespace qor::gfx
