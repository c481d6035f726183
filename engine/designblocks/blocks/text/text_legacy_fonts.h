// The legacy font lookup of text blocks: documents older than version 20
// name fonts of an earlier built-in font set by a legacy reference. While a
// block carries NeedsLegacyFontAssetLookupTag, each update looks its
// reference and its runs' references up among the typeface assets of the
// engine's local asset sources (TextBlock::performLegacyAssetLookups),
// gives them the typeface (and, where it fits, the font file) found,
// records each typeface found in the document-typefaces source and keeps
// the block pending until everything is found or the lookup's deadline
// (LegacyAssetLookupTimeout, engine time) has passed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/assets/asset_records.h"

namespace qor::assets {
class LocalAssetSource;
}

namespace qor::designblocks {

// The typeface URI of an asset: "//velmar.typeface/" and the rest of an id
// that begins with "velmar.typeface.", else the id itself.
std::string legacyTypefaceUriOf(const assets::AssetDefinition& asset);

// The `uri` of the first font whose sub-family is `subFamily`, byte for
// byte; nothing when none is.
std::optional<std::string> findFontBySubFamily(std::string_view subFamily, const std::vector<assets::Font>& fonts);

// The URI of the font that the legacy font table gives `reference` within
// the asset's typeface: nothing for a reference that is not a legacy one,
// an asset without a typeface, a reference of another typeface, or a
// typeface without a font of the reference's sub-family.
std::optional<std::string> lookupLegacyFont(std::string_view reference, const assets::AssetDefinition& asset);

// Adds the typeface to the document-typefaces source as an asset whose id
// is the typeface's name, unless one with that id is there. True when it
// added one (a failed add is not reported).
bool addDocumentTypeface(assets::LocalAssetSource& source, const assets::Typeface& typeface);

}  // namespace qor::designblocks
