// Writes a PDF that qpdf read and a rewrite changed, in one pass over its
// objects: those the trailer reaches, numbered anew from 1 in the order
// they are reached, each with no space a reader does not need and every
// stream's length written directly. The objects the rewrite changed (and
// those it made) are written as qpdf holds them, every other one from its
// bytes in the file, without qpdf parsing it; their streams keep their
// data (filters and all). Then the cross-reference table and a trailer of
// the size and the trailer's other entries. The bytes depend only on the
// document.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

class QPDF;
class QPDFObjGen;

namespace qor::gfx {

class OriginalObjects;

// `original` holds the file `pdf` was read from; `changed` the objects of
// it that the rewrite changed. Throws what qpdf throws for a document it
// cannot read, and std::bad_alloc.
std::vector<std::uint8_t> writeCompactPdf(QPDF& pdf, const OriginalObjects& original,
                                          const std::set<QPDFObjGen>& changed);

}  // namespace qor::gfx
