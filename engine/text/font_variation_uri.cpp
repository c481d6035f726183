#include "engine/text/font_variation_uri.h"

#include <charconv>
#include <string>
#include <string_view>

namespace qor::text {

namespace {

std::optional<long> wholeInteger(std::string_view value) {
  long parsed = 0;
  if (value.empty()) return std::nullopt;
  const char* first = value.data();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, value.data() + value.size(), parsed);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return parsed;
}

}  // namespace

std::string makeFontVariationUri(std::string_view uri, std::uint16_t weight, FontStyle style) {
  std::string out(uri);
  out += "#wght=";
  out += std::to_string(weight);
  if (style != FontStyle::Normal) out += style == FontStyle::Italic ? "&ital=1" : "&ital=0";
  return out;
}

FontVariationUri parseFontVariationUri(const std::string& uri) {
  FontVariationUri result;
  const std::size_t hash = uri.find('#');
  if (hash == std::string::npos) {
    result.baseUri = uri;
    return result;
  }
  result.baseUri = uri.substr(0, hash);
  std::string_view fragment(uri);
  fragment.remove_prefix(hash + 1);
  while (true) {
    const std::size_t amp = fragment.find('&');
    const std::string_view param = fragment.substr(0, amp);
    const std::size_t eq = param.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view key = param.substr(0, eq);
      const std::optional<long> value = wholeInteger(param.substr(eq + 1));
      if (value && key == "wght") {
        if (*value >= 100 && *value <= 900 && *value % 100 == 0) result.weight = int(*value);
        else result.weight.reset();
      } else if (value && key == "ital") {
        result.italic = *value != 0;
      }
    }
    if (amp == std::string_view::npos) break;
    fragment.remove_prefix(amp + 1);
  }
  return result;
}

}  // namespace qor::text
