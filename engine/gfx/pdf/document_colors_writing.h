// Completes a PDF that Cairo wrote with the ink colours of its pages
// (document_colors.h): the colour operators in key colours become those of
// the inks, in the content streams of the pages, their groups and tiling
// patterns.
//   - A spot colour: a /Separation colour space named after it, with a
//     DeviceCMYK alternate when the record has CMYK components and a
//     DeviceRGB one otherwise, its tint transform going from white (no
//     ink) to the alternate colour at full tint; its tint is the colour
//     value.
//   - A process colour: its DeviceCMYK values.
//   - Overprint: an extended graphics state with /OP (strokes), /op
//     (fills) and /OPM 1 for the draws of a colour that overprints, and
//     one that turns it off again for the other draws.
//   - Transparency groups blend in DeviceCMYK, in which what they hold
//     keeps its inks; where something overprints, a form's group that
//     blends only in the normal way is not isolated, so that the inks under
//     it stay under its overprinting draws (blend_groups.h). A document
//     whose only ink is an underlayer's keeps Cairo's DeviceRGB groups.
//   - An underlayer's fills (SpotColorInfo::underlayer) multiply onto the
//     page, and a page whose artwork uses no transparency loses its group
//     (transparency_use.h): it blends nothing but the underlayer, which
//     prints in its own plate in any group, and readers paint it in the
//     device's colours as they do without the underlayer.
// Pictures keep what they show.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qor::gfx {

class DocumentColors;

// The rewritten document (compact_writer.h); its bytes depend only on
// the arguments. Fails with a message when the document cannot be read or
// written.
std::expected<std::vector<std::uint8_t>, std::string> writeDocumentColors(const std::vector<std::uint8_t>& bytes,
                                                                         const DocumentColors& colors);

}  // namespace qor::gfx
