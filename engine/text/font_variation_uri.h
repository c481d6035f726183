// Font URIs carry a variation in their fragment: "#wght=700&ital=1".
#pragma once

#include <optional>
#include <string>

namespace qor::text {

struct FontVariationUri {
  std::string baseUri;  // everything before the first '#'
  std::optional<int> weight;  // only 100, 200, ..., 900
  std::optional<bool> italic;
};

// Splits a font URI. Parameters other than "wght" and "ital", and values
// that are not whole integers, are ignored.
FontVariationUri parseFontVariationUri(const std::string& uri);

}  // namespace qor::text
