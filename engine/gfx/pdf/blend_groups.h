// The transparency groups of a PDF whose pages print in inks. Cairo gives
// every page that holds transparency, and every layer it draws as a form,
// a group that blends in DeviceRGB: a separating reader then blends all
// that the group holds in RGB, and its spot colours, its overprint and its
// exact CMYK values are lost. Here the groups blend in DeviceCMYK. Where
// something overprints, a form's group that blends only in the normal way
// is not isolated either: an isolated group starts from no ink, so its
// overprinting draws knock out the inks under it by its opacity, while for
// draws in the normal blend mode the two kinds of group look the same. The
// groups of soft masks keep their colour space, in which their luminosity
// is measured: they are not among the forms given.
#pragma once

#include <vector>

#include "engine/gfx/pdf/object_id.h"

namespace qor::gfx {

class PdfObjectEdits;

// `pages` are page objects, `forms` form and pattern streams (those that
// are no forms are passed over).
void blendGroupsInProcessColours(PdfObjectEdits& edits, const std::vector<PdfObjectId>& pages,
                                 const std::vector<PdfObjectId>& forms, bool overprints);

}  // namespace qor::gfx
