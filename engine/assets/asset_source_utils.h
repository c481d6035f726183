// What the engine's own asset sources share when they answer a search:
// ordering a source's assets for one query, picking an asset's label and
// tags for a locale, and reading, testing and writing the filter expression
// of a query (a JSON array of "property", "and", "or" and "not" objects).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assets {

// Asset id to "active"; a missing id counts as inactive, and looking it up
// enters it as inactive.
using ActiveAssets = std::unordered_map<std::string, bool>;

// "none", or a text longer than four characters ending in "/none": such
// assets come first in every ordered listing.
bool isPlaceholderAssetId(const std::string& id);

// The source's assets in the order in which a query takes them, or an empty
// list when the query sorts by a key that the first asset lacks: references
// to the assets, valid while the list is not changed (a source of a million
// assets would otherwise copy every one of them for each query).
using OrderedAssets = std::vector<std::reference_wrapper<const AssetDefinition>>;
OrderedAssets sortAssets(const std::vector<AssetDefinition>& assets, const FindAssetsQuery& query,
                         ActiveAssets& active);

// The entry for `locale`, else for "en", else the first entry, else empty.
std::string getLocalizedLabel(const AssetTextMap& labels, const std::string& locale);
std::vector<std::string> getLocalizedTags(const AssetTextListMap& tags, const std::string& locale);

// Reads the filter array of a query: null and an empty array mean no
// filter, several expressions are joined by "and". The first problem found
// is the error, the innermost one for nested expressions.
Result<std::optional<AssetFilter>> parseAssetFilterArray(const nlohmann::json& value);

// Whether the asset passes the filter (always, without one). Tests compare
// lower-cased texts; labels and tags are taken for `locale`.
bool assetMatchesFilter(const AssetDefinition& asset, const std::optional<AssetFilter>& filter,
                        const std::string& locale);

// The filter as a JSON array that reads back to a filter accepting the same
// assets; a root "and" is written as its children.
nlohmann::json assetFilterToJSON(const AssetFilter& filter);

}  // namespace qor::assets
