// Font URIs carry a variation in their fragment: "#wght=700&ital=1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/model/text/font_style.h"
#include "engine/model/text/font_weight.h"

namespace qor::text {

struct FontVariationUri {
  std::string baseUri;  // everything before the first '#'
  std::optional<int> weight;  // only 100, 200, ..., 900
  std::optional<bool> italic;
};

// Splits a font URI. Parameters other than "wght" and "ital", and values
// that are not whole integers, are ignored.
FontVariationUri parseFontVariationUri(const std::string& uri);

// The URI of one font of a variable font file: `uri`, "#wght=" and the
// weight, and "&ital=" with 1 (italic) or 0 (any other slant) unless the
// style is normal. A fragment already in `uri` stays: the new one follows
// a second '#'.
std::string makeFontVariationUri(std::string_view uri, FontWeight weight, FontStyle style);

// Whether the fragment after the URI's first '#' has a "wght" or "ital"
// parameter with a '=', whatever its value.
bool hasFontVariation(std::string_view uri);

}  // namespace qor::text
