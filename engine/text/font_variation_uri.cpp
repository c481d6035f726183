/*
 * Reads and writes the weight and slant that a font URI carries after its '#'. Parsing and the
 * yes/no test share one walk over the '&'-separated parameters, so both split a fragment alike but
 * judge it differently: the test accepts a known key with any value, while parsing passes over
 * values that are not whole integers.
 */
#include "engine/text/font_variation_uri.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::text {

namespace {

// A decimal 32-bit integer with an optional '-' and nothing else.
std::optional<std::int32_t> wholeInteger(std::string_view value) {
  std::int32_t parsed = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, parsed);
  // Parsing stops at the first character that cannot belong to the number, so "700.5" ends short
  // of `end` and is refused; empty text, a leading '+' and overflow come back as errors.
  if (error != std::errc() || stop != end) return std::nullopt;
  return parsed;
}

// Calls `visit` with the key and the value of every parameter of the
// fragment that has a '=', in order.
template <typename Visit>
void forEachParameter(std::string_view fragment, Visit visit) {
  while (true) {
    const std::size_t amp = fragment.find('&');
    const std::string_view param = fragment.substr(0, amp);
    const std::size_t eq = param.find('=');
    if (eq != std::string_view::npos) visit(param.substr(0, eq), param.substr(eq + 1));
    if (amp == std::string_view::npos) return;
    fragment.remove_prefix(amp + 1);
  }
}

}  // namespace

FontVariationUri parseFontVariationUri(const std::string& uri) {
  FontVariationUri result;
  const std::size_t hash = uri.find('#');
  if (hash == std::string::npos) {
    result.baseUri = uri;
    return result;
  }
  result.baseUri = uri.substr(0, hash);
  forEachParameter(std::string_view(uri).substr(hash + 1), [&](std::string_view key, std::string_view text) {
    const std::optional<std::int32_t> value = wholeInteger(text);
    // Later parameters override earlier ones, and an integer outside the allowed weights clears
    // what came before: "wght=700&wght=650" ends with no weight, while "wght=700&wght=bold" keeps
    // 700.
    if (value && key == "wght") {
      if (*value >= 100 && *value <= 900 && *value % 100 == 0) result.weight = int(*value);
      else result.weight.reset();
    } else if (value && key == "ital") {
      result.italic = *value != 0;
    }
  });
  return result;
}

std::string makeFontVariationUri(std::string_view uri, FontWeight weight, FontStyle style) {
  std::string result(uri);
  result += "#wght=";
  result += std::to_string(static_cast<unsigned>(weight));
  // With nothing added for the normal style, parsing the result of a plain URI leaves italic unset
  // rather than false.
  if (style != FontStyle::Normal) result += style == FontStyle::Italic ? "&ital=1" : "&ital=0";
  return result;
}

bool hasFontVariation(std::string_view uri) {
  const std::size_t hash = uri.find('#');
  if (hash == std::string_view::npos) return false;
  bool found = false;
  forEachParameter(uri.substr(hash + 1), [&](std::string_view key, std::string_view) {
    found = found || key == "wght" || key == "ital";
  });
  return found;
}

}  // namespace qor::text
