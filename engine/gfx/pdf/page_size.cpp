#include "engine/gfx/pdf/page_size.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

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
  return "/MediaBox [ 0 0 " + pdfNumber(width) + " " + pdfNumber(height) + " ]";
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

bool restoreExactPageSizes(std::vector<std::uint8_t>& bytes, std::span<const std::optional<DrawnPageSize>> pages) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr std::string_view kKey = "/MediaBox";
  std::vector<std::pair<std::size_t, const DrawnPageSize*>> edits;
  std::size_t at = 0;
  for (const auto& page : pages) {
    at = text.find(kKey, at);
    if (at == std::string_view::npos) return false;
    if (page) {
      if (text.substr(at, page->written.size()) != page->written) return false;
      edits.emplace_back(at, &*page);
    }
    at += kKey.size();
  }
  for (const auto& [offset, page] : edits) {
    std::copy(page->exact.begin(), page->exact.end(), bytes.begin() + std::ptrdiff_t(offset));
  }
  return true;
}

}  // namespace qor::gfx
