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

#include <set>
#include <vector>

class QPDFObjectHandle;
class QPDFObjGen;

namespace qor::gfx {

// Adds the objects it changes to `changed`.
void blendGroupsInProcessColours(std::vector<QPDFObjectHandle>& pages, std::vector<QPDFObjectHandle>& forms,
                                 bool overprints, std::set<QPDFObjGen>& changed);

}  // namespace qor::gfx
