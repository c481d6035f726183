/*
 * Maps a scope key such as "layer/move" to the address of its member in a scopes record.
 * positionOf finds the key's index in kKeys through the sorted index kByKey, and memberAt turns
 * that index into a pointer. The public finders chain the two for both record types, const or not,
 * and give null for an unknown key.
 */
#include "engine/designblocks/base/scope_key_table.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <type_traits>

namespace qor::designblocks {

namespace {

// The index of a key here is the case number in memberAt, so inserting or moving a key means
// renumbering the cases there.
constexpr std::array<std::string_view, 29> kKeys = {
    "text/edit",          "text/character",     "fill/change",          "fill/changeType",
    "stroke/change",      "shape/change",       "layer/move",           "layer/resize",
    "layer/rotate",       "layer/flip",         "layer/crop",           "layer/opacity",
    "layer/blendMode",    "layer/visibility",   "layer/clipping",       "appearance/adjustments",
    "appearance/filter",  "appearance/effect",  "appearance/blur",      "appearance/shadow",
    "appearance/animation", "lifecycle/destroy", "lifecycle/duplicate", "editor/add",
    "editor/inspect",     "editor/present",     "editor/managePages",   "editor/select",
    "editor/zoom"};

// The positions of the keys in key order, for a binary search.
constexpr std::array<std::uint8_t, kKeys.size()> kByKey = [] {
  // Sorts indices and leaves kKeys in place: the result starts with 15, 20, 18, for the appearance
  // keys "adjustments", "animation" and "blur".
  std::array<std::uint8_t, kKeys.size()> order{};
  std::iota(order.begin(), order.end(), std::uint8_t{0});
  std::sort(order.begin(), order.end(), [](std::uint8_t a, std::uint8_t b) { return kKeys[a] < kKeys[b]; });
  return order;
}();

// Comparing neighbours is enough because equal keys end up side by side after the sort.
static_assert(std::adjacent_find(kByKey.begin(), kByKey.end(),
                                 [](std::uint8_t a, std::uint8_t b) { return kKeys[a] == kKeys[b]; }) ==
                  kByKey.end(),
              "every scope key is in the table once");

// One past the last index, which no case in memberAt matches, so an unknown key falls through to
// the null return.
constexpr std::size_t kNone = kKeys.size();

// A binary search written out: the checks of every frame call it several
// times for each selected block.
std::size_t positionOf(std::string_view key) {
  // The candidates are the half-open range from low to high. For "text/edit" the probes are 14,
  // 22, 26 and 28, and the last holds index 0, the key's place in kKeys.
  std::size_t low = 0;
  std::size_t high = kByKey.size();
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    const int order = kKeys[kByKey[middle]].compare(key);
    if (order == 0) return kByKey[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return kNone;
}

// The member at a position of the key table, in either record (const or
// not); null for a block-only key of the engine-wide record.
template <typename Record>
auto memberAt(Record& r, std::size_t position) -> decltype(&r.text.edit) {
  // True for the record of a block, false for the engine-wide one; constness is stripped first so
  // that both forms of a record match.
  constexpr bool kBlock = std::is_same_v<std::remove_const_t<Record>, types::Scopes>;
  using Member = decltype(&r.text.edit);
  switch (position) {
    case 0: return &r.text.edit;
    case 1: return &r.text.character;
    case 2: return &r.fill.change;
    case 3: return &r.fill.changeType;
    case 4: return &r.stroke.change;
    case 5: return &r.shape.change;
    case 6: return &r.layer.move;
    case 7: return &r.layer.resize;
    case 8: return &r.layer.rotate;
    case 9: return &r.layer.flip;
    case 10: return &r.layer.crop;
    case 11: return &r.layer.opacity;
    case 12: return &r.layer.blendMode;
    case 13: return &r.layer.visibility;
    case 14: return &r.layer.clipping;
    case 15: return &r.appearance.adjustments;
    case 16: return &r.appearance.filter;
    case 17: return &r.appearance.effect;
    case 18: return &r.appearance.blur;
    case 19: return &r.appearance.shadow;
    case 20: return &r.appearance.animation;
    case 21: return &r.lifecycle.destroy;
    case 22: return &r.lifecycle.duplicate;
    case 23: return &r.editor.add;
    // Out of sequence because both records have this member, while its neighbours 24 to 26 and 28
    // are handled below.
    case 27: return &r.editor.select;
    default: break;
  }
  // In a template the untaken branch is not instantiated, so the engine-wide record need not have
  // these members.
  if constexpr (kBlock) {
    switch (position) {
      case 24: return &r.editor.inspect;
      case 25: return &r.editor.present;
      case 26: return &r.editor.managePages;
      case 28: return &r.editor.zoom;
      default: break;
    }
  }
  return Member{nullptr};
}

}  // namespace

const std::array<std::string_view, 29>& plainScopeKeys() { return kKeys; }

const types::GlobalScopeState* findGlobalScopeState(const types::GlobalScopes& scopes, std::string_view key) {
  // The pointer leads into the caller's record and is valid only as long as that record.
  return memberAt(scopes, positionOf(key));
}

types::GlobalScopeState* findGlobalScopeState(types::GlobalScopes& scopes, std::string_view key) {
  return memberAt(scopes, positionOf(key));
}

const bool* findScopeFlag(const types::Scopes& scopes, std::string_view key) {
  return memberAt(scopes, positionOf(key));
}

// Writing through the result changes `scopes` itself.
bool* findScopeFlag(types::Scopes& scopes, std::string_view key) { return memberAt(scopes, positionOf(key)); }

}  // namespace qor::designblocks
