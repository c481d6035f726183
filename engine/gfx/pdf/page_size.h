// Pages after the first of a PDF at a size that is no whole number of
// points. Cairo 1.16 records what such a page draws within whole points
// (the size it takes for every page after the first is cut to integers),
// so up to a point at the right and bottom of the page would be lost. Such
// a page is drawn on the next whole points up, a 1024th of a point more
// (a size whose /MediaBox Cairo writes in as many characters as the exact
// one needs), with its content moved down onto the bottom of it, and its
// /MediaBox is then written back in place to the exact size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qor::gfx {

class OriginalObjects;

struct DrawnPageSize {
  // The size Cairo draws the page at, in points.
  double width = 0.0;
  double height = 0.0;
  // How far the content moves down on it: the page's exact size lies at
  // its bottom left, where the exact /MediaBox puts the page.
  double shiftDown = 0.0;
  // The /MediaBox array Cairo writes for the drawn size and the exact one,
  // padded with spaces to the same length.
  std::string written;
  std::string exact;
};

// Nothing for a page whose sides are whole points (Cairo keeps it whole).
std::optional<DrawnPageSize> drawnPageSize(double width, double height);

// Writes the exact /MediaBox of each page drawn larger, in place (the bytes
// keep their offsets), in `bytes`, the file `objects` was read from:
// `pages` holds an entry for each of the first pages of its page tree, in
// order (nothing where the page is as Cairo wrote it). False, with the
// bytes as they were, when the tree has fewer pages or a page's /MediaBox
// is not the one its drawn size writes.
bool restoreExactPageSizes(std::span<std::uint8_t> bytes, const OriginalObjects& objects,
                           std::span<const std::optional<DrawnPageSize>> pages);

}  // namespace qor::gfx
