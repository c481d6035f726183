/*
 * Finds font records in the document typeface source by URI or by weight and slant, and uses them
 * to move a range of a text block to another typeface. The font lookups walk the stored typefaces
 * of a name through one shared helper, and the nearest-font search repeats the exact search over
 * an ordered list of requests. Setting a typeface reads the block's old font first, may then
 * change the block, and last rewrites the runs against the block's resulting font, so the order of
 * these steps matters.
 */
#include "engine/editor/text/typeface_fonts.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/editor/text/text_runs.h"
#include "engine/settings/list_length_limit.h"
#include "engine/text/font_variation_uri.h"

namespace qor::editor {

namespace {

using assets::Font;
using assets::Typeface;

bool sharesFontFile(const std::vector<Font>& fonts) {
  // Once per font, not against every other: a typeface may list thousands.
  std::unordered_set<std::string_view> files;
  // The set holds views into the fonts' own URI strings, so the vector must not change while it is
  // in use.
  files.reserve(fonts.size());
  for (const Font& font : fonts) {
    if (!files.insert(font.uri).second) return true;
  }
  return false;
}

// The URI of the font inside the variable font file `file`.
std::string variationUriOf(const std::string& file, const Font& font) {
  return text::makeFontVariationUri(file, text::FontWeight{font.weight}, text::FontStyle{font.style});
}

// Calls `visit` with every typeface stored under `name`, in source order,
// until it returns a font.
template <typename Visit>
std::optional<Font> firstFound(assets::AssetRegistry& assets, const std::string& name, Visit visit) {
  assets::LocalAssetSource* source = assets::documentTypefaceSource(assets);
  if (source == nullptr) return std::nullopt;
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    if (asset.id != name || !asset.payload->typeface) continue;
    // A typeface whose visit finds nothing does not end the search; a later asset of the same name
    // is tried too.
    if (std::optional<Font> font = visit(*asset.payload->typeface)) return font;
  }
  return std::nullopt;
}

// The weight tried after a wanted weight that a typeface lacks; a weight
// not listed falls back to 400 (and so does 700).
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 9> fallbackFontWeights{{
    {100, 300}, {200, 300}, {300, 400}, {400, 400}, {500, 400}, {600, 700}, {700, 400}, {800, 700}, {900, 700}}};

// This is a single step, not a chain: 900 gives 700 and stops there, and an unlisted 350 gives
// 400.
std::uint16_t fallbackWeight(std::uint16_t weight) {
  for (const auto& [wanted, next] : fallbackFontWeights) {
    if (wanted == weight) return next;
  }
  return 400;
}

}  // namespace

std::optional<Error> checkMergedTypefaceFonts(assets::AssetRegistry& assets, const settings::QORSettings& settings,
                                              const assets::Typeface& typeface) {
  const assets::LocalAssetSource* source = assets::documentTypefaceSource(assets);
  // Without a source there is nothing to merge with, so the typeface's own fonts are counted.
  const std::size_t count = source != nullptr ? source->mergedFontCount(typeface) : typeface.fonts.size();
  return settings::checkListLength(settings, settings::kTypefaceFontsList, count);
}

std::optional<assets::Typeface> findDocumentTypeface(assets::AssetRegistry& assets, const std::string& name) {
  assets::LocalAssetSource* source = assets::documentTypefaceSource(assets);
  if (source == nullptr) return std::nullopt;
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    if (asset.id == name && asset.payload->typeface) return *asset.payload->typeface;
  }
  return std::nullopt;
}

std::optional<Font> findFontByUri(assets::AssetRegistry& assets, const std::string& typeface,
                                  const std::string& fontUri) {
  return firstFound(assets, typeface, [&](const Typeface& stored) -> std::optional<Font> {
    for (const Font& font : stored.fonts) {
      if (font.uri == fontUri) return font;
    }
    // Exact matches come first, so a stored URI that itself carries a variation is found before
    // any parsing.
    if (!text::hasFontVariation(fontUri)) return std::nullopt;
    const text::FontVariationUri variation = text::parseFontVariationUri(fontUri);
    const Font* sameFile = nullptr;
    for (const Font& font : stored.fonts) {
      if (font.uri != variation.baseUri) continue;
      // Remembers the first font of the file in case no font fits the variation. With weights 400
      // and 700 stored for one file, a variation of 700 returns the second font, while 650 returns
      // the first. An axis the variation leaves out is not compared.
      if (sameFile == nullptr) sameFile = &font;
      if (variation.weight && font.weight != *variation.weight) continue;
      if (variation.italic && (font.style == 1) != *variation.italic) continue;
      return font;
    }
    if (sameFile != nullptr) return *sameFile;
    return std::nullopt;
  });
}

std::optional<Font> findFontForStyle(assets::AssetRegistry& assets, const std::string& typeface,
                                     std::uint16_t weight, bool italic) {
  return firstFound(assets, typeface, [&](const Typeface& stored) -> std::optional<Font> {
    for (const Font& font : stored.fonts) {
      if (font.weight != weight || (font.style == 1) != italic) continue;
      // Works on a copy, so the stored font keeps its plain file URI. One shared file anywhere in
      // the typeface is enough to give the result a variation URI, even if this font has a file to
      // itself.
      Font found = font;
      if (sharesFontFile(stored.fonts)) found.uri = variationUriOf(font.uri, font);
      return found;
    }
    return std::nullopt;
  });
}

std::optional<Font> findClosestFontForStyle(assets::AssetRegistry& assets, const std::string& typeface,
                                            std::uint16_t weight, bool italic) {
  const std::uint16_t next = fallbackWeight(weight);
  struct Request {
    std::uint16_t weight;
    bool italic;
  };
  // For 600 italic the order is 600 and 700 italic, 600 and 700 upright, 400 and 700 italic, then
  // 400 and 700 upright. An upright request never tries an italic font. Repeated entries cost a
  // second lookup but cannot change the result.
  std::vector<Request> order{{weight, italic}, {next, italic}};
  if (italic) order.insert(order.end(), {{weight, false}, {next, false}});
  order.insert(order.end(), {{400, italic}, {700, italic}});
  if (italic) order.insert(order.end(), {{400, false}, {700, false}});
  for (const Request& request : order) {
    if (auto font = findFontForStyle(assets, typeface, request.weight, request.italic)) return font;
  }
  return std::nullopt;
}

std::string resolveVariableFontUri(const std::string& fontUri, const std::vector<Font>& fonts) {
  if (fonts.size() < 2 || !sharesFontFile(fonts)) return fontUri;
  for (const Font& font : fonts) {
    // The comparison is with the stored URI, so one that already carries a variation and is not
    // stored in that form falls through and comes back unchanged.
    if (font.uri == fontUri) return variationUriOf(fontUri, font);
  }
  return fontUri;
}

std::optional<std::string> applyTypefaceToTextRange(assets::AssetRegistry& assets, designblocks::Text& text,
                                                    std::int32_t fromByte, std::int32_t toByte,
                                                    const Typeface& typeface,
                                                    const std::optional<std::string>& fallbackFontUri) {
  ensureDefaultTextRun(text);
  // Must be read before the block's typeface and file are replaced below, since the old font
  // supplies the weight and slant to look for.
  std::optional<Font> blockFont = findFontByUri(assets, text.typeface, text.fontFileUri);
  splitTextRunAt(text, fromByte);
  splitTextRunAt(text, toByte);
  bool failed = false;
  if (fromByte == 0 && toByte == static_cast<std::int32_t>(text.text.size())) {
    const std::uint16_t weight = blockFont ? blockFont->weight : 400;
    const bool italic = blockFont && blockFont->style == 1;
    if (auto font = findClosestFontForStyle(assets, typeface.name, weight, italic)) {
      text.fontFileUri = font->uri;
      text.typeface = typeface.name;
      blockFont = font;
    } else if (fallbackFontUri) {
      if (auto fallback = findFontByUri(assets, typeface.name, *fallbackFontUri)) {
        text.fontFileUri = *fallbackFontUri;
        text.typeface = typeface.name;
        blockFont = fallback;
      } else {
        failed = true;
      }
    }
  }
  // Taken after the block may have changed: if a 600 block became 700 because the typeface has no
  // 600, runs without a font of their own also ask for 700 and so end up following the block.
  const std::uint16_t defaultWeight = blockFont ? blockFont->weight : 400;
  const bool defaultItalic = blockFont && blockFont->style == 1;
  for (designblocks::TextRunProps& run : text.textRuns) {
    // The splits above made both bounds run boundaries, so a run that passes lies wholly inside:
    // for [4,9), runs [0,4) and [9,12) are skipped.
    if (run.runEnd <= fromByte || run.runStart >= toByte) continue;
    std::uint16_t weight = defaultWeight;
    bool italic = defaultItalic;
    if (run.font) {
      // The run's font is looked up under the run's own typeface, not the new one; if it is not
      // found, the block's weight and slant stand in.
      if (auto current = findFontByUri(assets, run.typeface, *run.font)) {
        weight = current->weight;
        italic = current->style == 1;
      }
    }
    const std::optional<Font> found = findClosestFontForStyle(assets, typeface.name, weight, italic);
    if (found && (!blockFont || found->uri != blockFont->uri)) {
      run.font = found->uri;
      run.typeface = typeface.name;
    } else {
      // Font and typeface are cleared together, as a run names its font by the pair.
      run.font.reset();
      run.typeface.clear();
    }
  }
  if (failed) return fmt::format("Could not set typeface on block. No font found for the given typeface {}.", typeface.name);
  return std::nullopt;
}

}  // namespace qor::editor
