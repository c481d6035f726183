// The records of the asset-source methods of the engine API (asset
// definitions, queries, results, properties, payloads, filters, typefaces)
// and the JSON forms of payloads and filters that hosts exchange. A public
// header over the engine's asset records.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor {

// A payload object: "color", "typeface", "transformPreset" and "sourceSet"
// when present; relative URIs stay as they are. Wrong JSON types raise the
// JSON library's exception.
Result<assets::AssetPayload> assetPayloadFromJSON(const nlohmann::json& payload);

// The filter array of a query: null and an empty array mean no filter,
// several expressions are joined by "and". The first problem found is the
// error, the innermost one for nested expressions.
Result<std::optional<assets::AssetFilter>> assetFilterFromJSON(const nlohmann::json& filter);

// The filter as a JSON array that reads back to a filter accepting the same
// assets; a root "and" is written as its children.
nlohmann::json assetFilterToJSON(const assets::AssetFilter& filter);

}  // namespace qor
