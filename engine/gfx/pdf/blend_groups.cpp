#include "engine/gfx/pdf/blend_groups.h"

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/object_edits.h"

namespace qor::gfx {

namespace {

// The first name of a /BM value: the name, or an array's first.
std::string_view firstName(std::string_view value) {
  ContentScanner scanner(value);
  while (const auto token = scanner.next()) {
    const std::string_view text = scanner.text(*token);
    if (text != "[") return text;
  }
  return {};
}

// Whether everything a form paints directly blends in the normal way: no
// graphics state of its resources names another blend mode.
bool blendsNormally(PdfObjectEdits& edits, const PdfObjectId& form) {
  const auto resources = edits.child({form, {}}, "/Resources");
  const auto states = resources ? edits.child(*resources, "/ExtGState") : std::nullopt;
  const auto found = states ? edits.dictionary(*states) : std::nullopt;
  if (!found) return true;
  for (const PdfEntry& entry : found->dict.entries) {
    const auto state = edits.child(*states, entry.key);
    const auto dict = state ? edits.dictionary(*state) : std::nullopt;
    const auto mode = dict ? dict->dict.value("/BM") : std::nullopt;
    if (!mode) continue;
    const std::string_view name = firstName(*mode);
    if (name != "null" && name != "/Normal" && name != "/Compatible") return false;
  }
  return true;
}

// The transparency group of a page or a form, where it has one.
std::optional<PdfDictionaryAt> groupOf(const PdfObjectEdits& edits, const PdfObjectId& owner) {
  const auto group = edits.child({owner, {}}, "/Group");
  const auto found = group ? edits.dictionary(*group) : std::nullopt;
  if (!found || found->dict.value("/S") != "/Transparency") return std::nullopt;
  return group;
}

}  // namespace

void blendGroupsInProcessColours(PdfObjectEdits& edits, const std::vector<PdfObjectId>& pages,
                                 const std::vector<PdfObjectId>& forms, bool overprints) {
  for (const PdfObjectId& page : pages) {
    if (const auto group = groupOf(edits, page)) edits.setEntry(*group, "/CS", "/DeviceCMYK");
  }
  for (const PdfObjectId& form : forms) {
    const auto dict = edits.dictionary({form, {}});
    if (!dict || dict->dict.value("/Subtype") != "/Form") continue;
    const auto group = groupOf(edits, form);
    if (!group) continue;
    edits.setEntry(*group, "/CS", "/DeviceCMYK");
    const auto knockout = edits.dictionary(*group)->dict.value("/K");
    if (overprints && knockout != "true" && blendsNormally(edits, form)) edits.setEntry(*group, "/I", "false");
  }
}

}  // namespace qor::gfx
