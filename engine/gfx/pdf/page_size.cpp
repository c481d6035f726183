#include "engine/gfx/pdf/page_size.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "engine/gfx/pdf/dictionary.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/page_streams.h"

namespace qor::gfx {

namespace {

// A number as Cairo writes page sizes of a point or more ("%f" without its
// trailing zeros and point); the exact sizes in the same way, whatever
// their size.
std::string pdfNumber(double v) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
  std::string out(text, written.ptr);
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string mediaBox(double width, double height) {
  return "[ 0 0 " + pdfNumber(width) + " " + pdfNumber(height) + " ]";
}

// A side as it is drawn: a whole side as it is, any other up to the next
// whole point and a 1024th (which Cairo cuts back to that whole point, and
// writes with six places, as many as the exact side takes).
double drawnSide(double side) {
  return side == std::floor(side) ? side : std::ceil(side) + 1.0 / 1024.0;
}

}  // namespace

std::optional<DrawnPageSize> drawnPageSize(double width, double height) {
  if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  if (width == std::floor(width) && height == std::floor(height)) return std::nullopt;
  DrawnPageSize size;
  size.width = drawnSide(width);
  size.height = drawnSide(height);
  size.shiftDown = size.height - height;
  size.written = mediaBox(size.width, size.height);
  size.exact = mediaBox(width, height);
  if (size.exact.size() > size.written.size()) return std::nullopt;
  size.exact.resize(size.written.size(), ' ');
  return size;
}

bool restoreExactPageSizes(std::span<std::uint8_t> bytes, const OriginalObjects& objects,
                           std::span<const std::optional<DrawnPageSize>> pages) {
  const PdfObjectEdits edits(objects);
  const auto tree = pdfPages(edits);
  if (!tree || tree->size() < pages.size()) return false;
  const char* file = reinterpret_cast<const char*>(bytes.data());
  std::vector<std::pair<std::size_t, const DrawnPageSize*>> edited;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]) continue;
    const auto page = edits.dictionary({(*tree)[i], {}});
    const auto box = page ? page->dict.value("/MediaBox") : std::nullopt;
    if (!box || *box != pages[i]->written || box->data() < file ||
        std::size_t(box->data() - file) + box->size() > bytes.size()) {
      return false;
    }
    edited.emplace_back(std::size_t(box->data() - file), &*pages[i]);
  }
  for (const auto& [offset, page] : edited) {
    std::copy(page->exact.begin(), page->exact.end(), bytes.begin() + std::ptrdiff_t(offset));
  }
  return true;
}

}  // namespace qor::gfx
