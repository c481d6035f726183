// The colours of a PDF that print in inks of their own: spot colours as
// separations, process colours as device CMYK, each with or without
// overprint. Cairo writes every colour as RGB, so a page draws each such
// colour in a key colour of its own: an RGB colour within 1/255 of the
// colour's look on screen (what pictures of it show) that no other colour
// of the document uses. Once the document is written, its colour operators
// in key colours are replaced by those of the inks (document_colors_writing.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/spot_color_info.h"
#include "engine/gfx/pdf/held_fill.h"

namespace qor::gfx {

class DocumentColors {
 public:
  struct Entry {
    SpotColorInfo info;
    Color4f key;
    // From 1, the held fill (held_fill.h) whose stand-in a page draws in
    // this key; 0 for none.
    std::size_t heldFill = 0;
  };

  // At most this many records a document; further ones draw in their
  // fallback colour.
  static constexpr std::size_t kMaxEntries = 999'999;

  // The key colour of the record: the same for equal records. Its alpha is
  // the record's fallback alpha.
  Color4f keyOf(const SpotColorInfo& info);
  // A key colour of the record for `fill` alone, in which a page draws the
  // fill's stand-in; nothing where the document has no more keys.
  std::optional<Color4f> keyOfHeldFill(const SpotColorInfo& info, HeldFill fill);
  // The held fill whose stand-in draws in the entry's key, or null.
  const HeldFill* heldFill(const Entry& entry) const {
    return entry.heldFill == 0 ? nullptr : &heldFills_[entry.heldFill - 1];
  }
  // A colour a page draws as RGB: as it is, or moved by a millionth where
  // a colour operator would print it like a key colour.
  Color4f plain(const Color4f& color);
  // The entry whose key a colour operator with these operands names, or
  // null.
  const Entry* find(double r, double g, double b) const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  // A key for the entry of the record made next; nothing where none is
  // left.
  std::optional<Color4f> newKey(const SpotColorInfo& info);

  std::vector<Entry> entries_;
  std::vector<HeldFill> heldFills_;
  // The entries by a hash of their record.
  std::unordered_multimap<std::size_t, std::size_t> byRecord_;
  // The entries by their key's place on the grid of keys.
  std::unordered_map<std::uint64_t, std::size_t> byKey_;
  // The plain colours drawn so far that lie on that grid, so that no key
  // is chosen that one of them prints as.
  std::unordered_set<std::uint64_t> plainColors_;
};

}  // namespace qor::gfx
