// What the resources of a page or a form say about its blending: the blend
// mode each of its graphics states sets, and whether anything it paints
// uses transparency (a graphics state with an alpha below 1, a soft mask
// or a blend mode other than the normal one, a picture with a soft mask, a
// transparency group), looking through its forms, patterns and Type 3
// fonts. A reader blends a page in its group only where it uses
// transparency; elsewhere the page paints in the device's colours.
#pragma once

#include <map>
#include <string>

#include "engine/gfx/pdf/object_id.h"

namespace qor::gfx {

class PdfObjectEdits;

// The first name of the /BM value of each graphics state of the page or
// form `owner` that has one ("/Multiply"), by the state's resource name.
std::map<std::string, std::string> blendModesOf(const PdfObjectEdits& edits, const PdfObjectId& owner);

// Whether the page or form `owner` paints anything with transparency, by
// its resources (a resource it holds but does not use counts too).
bool usesTransparency(const PdfObjectEdits& edits, const PdfObjectId& owner);

}  // namespace qor::gfx
