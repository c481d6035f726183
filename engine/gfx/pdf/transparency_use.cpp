/*
 * Answers two questions from resource dictionaries without reading content streams.
 * usesTransparency walks the tree depth first: graphics states and images are judged on the spot,
 * while forms, patterns and fonts lead back into inResourcesOf one level deeper, and the first hit
 * ends the walk. One set of visited objects is shared by the whole walk. blendModesOf stays at the
 * owner's own /ExtGState table and descends into nothing.
 */
#include "engine/gfx/pdf/transparency_use.h"

#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/object_edits.h"

namespace qor::gfx {

namespace {

// Forms within forms deeper than this count as transparency: the answer
// errs to the side of blending as the page always did.
constexpr int kMaxDepth = 32;

// The first name of a value: the name, or an array's first.
std::string_view leadingName(std::string_view value) {
  // Opening brackets are skipped, so "[/Multiply /Normal]" gives "/Multiply" and a plain
  // "/Multiply" gives itself. A value without tokens gives an empty view, which callers must
  // expect.
  ContentScanner scanner(value);
  while (const auto token = scanner.next()) {
    const std::string_view text = scanner.text(*token);
    if (text != "[") return text;
  }
  return {};
}

bool isNormalBlend(std::string_view mode) {
  const std::string_view name = leadingName(mode);
  // A missing or null mode means the default, and /Compatible is an older synonym of /Normal.
  return name.empty() || name == "null" || name == "/Normal" || name == "/Compatible";
}

// An alpha value other than 1 (one that is not a plain number counts).
bool translucent(std::optional<std::string_view> alpha) {
  if (!alpha) return false;
  const std::string_view text = leadingName(*alpha);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole token must parse: "0.5" is translucent and "1.0" is not, while "1x" stops short of
  // the end and so counts.
  return error != std::errc() || end != text.data() + text.size() || value < 1.0;
}

bool stateUsesTransparency(const PdfDictionaryText& state) {
  const auto mask = state.value("/SMask");
  // /None switches a soft mask off explicitly; any other value, a reference included, counts as a
  // mask.
  if (mask && leadingName(*mask) != "/None") return true;
  const auto mode = state.value("/BM");
  return (mode && !isNormalBlend(*mode)) || translucent(state.value("/CA")) || translucent(state.value("/ca"));
}

class TransparencyScan {
 public:
  explicit TransparencyScan(const PdfObjectEdits& edits) : edits_(edits) {}

  // The resources of the dictionary at `owner`.
  bool inResourcesOf(const PdfDictionaryAt& owner, int depth) {
    // The owner is at depth 0, so level 32 is still examined and level 33 answers true.
    if (depth > kMaxDepth) return true;
    const auto resources = edits_.child(owner, "/Resources");
    if (!resources) return false;
    // Only the checks that can lead to further resources take the depth. A font without
    // /Resources, as all but Type 3 fonts are, simply answers false.
    return inEach(*resources, "/ExtGState", [&](const PdfDictionaryAt& at) { return inState(at); }) ||
           inEach(*resources, "/XObject", [&](const PdfDictionaryAt& at) { return inXObject(at, depth); }) ||
           inEach(*resources, "/Pattern", [&](const PdfDictionaryAt& at) { return inPattern(at, depth); }) ||
           inEach(*resources, "/Font", [&](const PdfDictionaryAt& at) { return inResourcesOf(at, depth + 1); });
  }

 private:
  template <typename Check>
  bool inEach(const PdfDictionaryAt& resources, std::string_view kind, Check check) {
    const auto table = edits_.child(resources, kind);
    const auto found = table ? edits_.dictionary(*table) : std::nullopt;
    if (!found) return false;
    for (const PdfEntry& entry : found->dict.entries) {
      const auto item = edits_.child(*table, entry.key);
      if (!item) continue;
      // A shared object is looked at once.
      if (item->path.empty() && !seen_.insert(item->object).second) continue;
      if (check(*item)) return true;
    }
    return false;
  }

  bool inState(const PdfDictionaryAt& at) {
    const auto state = edits_.dictionary(at);
    return state && stateUsesTransparency(state->dict);
  }

  bool inXObject(const PdfDictionaryAt& at, int depth) {
    const auto object = edits_.dictionary(at);
    if (!object) return false;
    const auto subtype = object->dict.value("/Subtype");
    // Images return here because they have no resources to descend into. A nonzero /SMaskInData
    // means that the image data itself carries the soft mask.
    if (subtype == "/Image") {
      const auto mask = object->dict.value("/SMask");
      const auto inData = object->dict.value("/SMaskInData");
      return (mask && leadingName(*mask) != "/None") || (inData && leadingName(*inData) != "0");
    }
    // A group counts by its presence alone, whatever its resources hold.
    if (object->dict.value("/Group")) return true;
    return inResourcesOf(at, depth + 1);
  }

  bool inPattern(const PdfDictionaryAt& at, int depth) {
    const auto pattern = edits_.dictionary(at);
    if (!pattern) return false;
    // A pattern's own /ExtGState is a single graphics state, not a table of named ones, so it goes
    // to inState and not through inEach.
    if (const auto state = edits_.child(at, "/ExtGState"); state && inState(*state)) return true;
    return inResourcesOf(at, depth + 1);
  }

  const PdfObjectEdits& edits_;
  std::set<PdfObjectId> seen_;
};

}  // namespace

std::map<std::string, std::string> blendModesOf(const PdfObjectEdits& edits, const PdfObjectId& owner) {
  std::map<std::string, std::string> modes;
  // The empty path addresses the owner's own dictionary. A failed lookup at any step passes
  // nullopt down to the check of `found`, giving an empty map.
  const auto resources = edits.child({owner, {}}, "/Resources");
  const auto states = resources ? edits.child(*resources, "/ExtGState") : std::nullopt;
  const auto found = states ? edits.dictionary(*states) : std::nullopt;
  if (!found) return modes;
  for (const PdfEntry& entry : found->dict.entries) {
    const auto state = edits.child(*states, entry.key);
    const auto dict = state ? edits.dictionary(*state) : std::nullopt;
    const auto mode = dict ? dict->dict.value("/BM") : std::nullopt;
    if (!mode) continue;
    const std::string_view name = leadingName(*mode);
    // States without /BM were left out above, whereas one whose /BM is null is listed as
    // "/Normal".
    modes.emplace(std::string(entry.key), name.empty() || name == "null" ? "/Normal" : std::string(name));
  }
  return modes;
}

bool usesTransparency(const PdfObjectEdits& edits, const PdfObjectId& owner) {
  // Each call makes a new scan, so visited objects are not carried over between calls.
  return TransparencyScan(edits).inResourcesOf({owner, {}}, 0);
}

}  // namespace qor::gfx
