// The content streams that the pages of a PDF draw (object_edits.h):
// the pages, found from the catalog through the page tree, and the forms
// and tiling patterns their resources name, with the forms of soft masks
// apart.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "engine/gfx/pdf/object_id.h"

namespace qor::gfx {

class PdfObjectEdits;

// The page objects in the order of the tree; nothing where the tree cannot
// be followed (no catalog, a node that is no dictionary, more than 64
// levels).
std::optional<std::vector<PdfObjectId>> pdfPages(const PdfObjectEdits& edits);

struct PdfContentStreams {
  // Forms and tiling patterns: each draws in the graphics state of what
  // draws it.
  std::vector<PdfObjectId> forms;
  // The groups of soft masks.
  std::vector<PdfObjectId> masks;
  std::set<PdfObjectId> seen;
};

// Adds the forms, tiling patterns and soft masks the resources of `owner`
// (a page or a form) name to `streams`, and theirs in turn. Tiling patterns
// are looked for only where the file may hold one.
void collectContentStreams(const PdfObjectEdits& edits, const PdfObjectId& owner, PdfContentStreams& streams);

}  // namespace qor::gfx
