// Font URIs carry a variation in their fragment: "#wght=700&ital=1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/model/text/font_style.h"

namespace qor::text {

struct FontVariationUri {
  std::string baseUri;  // everything before the first '#'
  std::optional<int> weight;  // only 100, 200, ..., 900
  std::optional<bool> italic;
};

// Splits a font URI. Parameters other than "wght" and "ital", and values
// that are not whole integers, are ignored.
FontVariationUri parseFontVariationUri(const std::string& uri);

// The URI of one font of a variable font file: the file URI, "#wght=" and
// the weight (100 to 900), then "&ital=1" for italic (a URI with a fragment
// gets a second "#").
std::string makeFontVariationUri(std::string_view uri, std::uint16_t weight, FontStyle style);

}  // namespace qor::text
