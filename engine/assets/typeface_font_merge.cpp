#include "engine/assets/typeface_font_merge.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace qor::assets {

namespace {

// The kind of a font: two fonts of one kind are one font of the typeface.
struct FontKind {
  std::string_view subFamily;
  std::uint16_t weight;
  std::uint8_t style;
  bool operator==(const FontKind&) const = default;
};

struct FontKindHash {
  std::size_t operator()(const FontKind& kind) const {
    return std::hash<std::string_view>{}(kind.subFamily) ^ (std::size_t(kind.weight) << 8 | kind.style) * 0x9E3779B97F4A7C15ull;
  }
};

FontKind kindOf(const Font& font) { return {font.subFamily, font.weight, font.style}; }

// The index in `fonts` of the first font of each kind. The kinds view the
// fonts' sub-family strings: `fonts` must not move while it is used.
std::unordered_map<FontKind, std::size_t, FontKindHash> firstOfEachKind(const std::vector<Font>& fonts) {
  std::unordered_map<FontKind, std::size_t, FontKindHash> first;
  first.reserve(fonts.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) first.emplace(kindOf(fonts[i]), i);
  return first;
}

}  // namespace

void mergeTypefaceFonts(std::vector<Font>& stored, const std::vector<Font>& given,
                        std::unordered_map<std::string, std::string>& uriReplacements) {
  // Room for every font first: the index views the stored strings.
  stored.reserve(stored.size() + given.size());
  auto first = firstOfEachKind(stored);
  for (const Font& font : given) {
    // A new kind's key views the given font, which outlives the merge.
    const auto [known, added] = first.emplace(kindOf(font), stored.size());
    if (added) {
      stored.push_back(font);
    } else if (stored[known->second].uri != font.uri) {
      uriReplacements[font.uri] = stored[known->second].uri;
    }
  }
}

std::size_t mergedFontCount(const std::vector<Font>& stored, const std::vector<Font>& given) {
  auto first = firstOfEachKind(stored);
  std::size_t count = stored.size();
  for (const Font& font : given) count += first.emplace(kindOf(font), 0).second ? 1 : 0;
  return count;
}

}  // namespace qor::assets
