// Writes a PDF that a rewrite changed (object_edits.h), in one pass
// over its objects: those the trailer reaches, numbered anew from 1 in the
// order they are reached, each with no space a reader does not need and
// every stream's length written directly, from its body as the rewrite
// has it (the file's own bytes for the objects it did not change); streams
// keep their data (filters and all). Then the cross-reference table and a
// trailer of the size and the trailer's other entries. The bytes depend
// only on the document.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::gfx {

class PdfObjectEdits;

// Nothing where an object's body is no complete object. Throws
// std::bad_alloc.
std::optional<std::vector<std::uint8_t>> writeCompactPdf(const PdfObjectEdits& edits);

}  // namespace qor::gfx
