#include "engine/gfx/pdf/blend_groups.h"

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace qor::gfx {

namespace {

// Whether everything a form paints directly blends in the normal way: no
// graphics state of its resources names another blend mode.
bool blendsNormally(QPDFObjectHandle form) {
  QPDFObjectHandle states = form.getDict().getKey("/Resources").getKey("/ExtGState");
  if (!states.isDictionary()) return true;
  for (auto [name, state] : states.ditems()) {
    if (!state.isDictionary()) continue;
    QPDFObjectHandle mode = state.getKey("/BM");
    if (mode.isArray() && mode.getArrayNItems() > 0) mode = mode.getArrayItem(0);
    if (!mode.isNull() && !mode.isNameAndEquals("/Normal") && !mode.isNameAndEquals("/Compatible")) return false;
  }
  return true;
}

// The transparency group of `owner` (a page or a form's dictionary), with
// the object that holds it; null when it has none.
QPDFObjectHandle groupOf(QPDFObjectHandle dict, QPDFObjGen& holder) {
  QPDFObjectHandle group = dict.getKey("/Group");
  if (!group.isDictionary() || !group.getKey("/S").isNameAndEquals("/Transparency")) return QPDFObjectHandle::newNull();
  if (group.isIndirect()) holder = group.getObjGen();
  return group;
}

}  // namespace

void blendGroupsInProcessColours(std::vector<QPDFObjectHandle>& pages, std::vector<QPDFObjectHandle>& forms,
                                 bool overprints, std::set<QPDFObjGen>& changed) {
  QPDFObjectHandle cmyk = QPDFObjectHandle::newName("/DeviceCMYK");
  for (QPDFObjectHandle& page : pages) {
    QPDFObjGen holder = page.getObjGen();
    QPDFObjectHandle group = groupOf(page, holder);
    if (group.isNull()) continue;
    group.replaceKey("/CS", cmyk);
    changed.insert(holder);
  }
  for (QPDFObjectHandle& form : forms) {
    if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
    QPDFObjGen holder = form.getObjGen();
    QPDFObjectHandle group = groupOf(form.getDict(), holder);
    if (group.isNull()) continue;
    group.replaceKey("/CS", cmyk);
    QPDFObjectHandle knockout = group.getKey("/K");
    if (overprints && !(knockout.isBool() && knockout.getBoolValue()) && blendsNormally(form)) {
      group.replaceKey("/I", QPDFObjectHandle::newBool(false));
    }
    changed.insert(holder);
  }
}

}  // namespace qor::gfx
