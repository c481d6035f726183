// A local asset source filled from a definition document: a JSON object
// whose "id" names the source and whose "assets" lists its entries.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/result/result.h"

namespace qor::assets {

class AssetRegistry;

// Reads the document and returns the source id. A text that is not a JSON
// object with "id" and "assets" gives "ASSET.JSON_MALFORMED_LOCAL" and
// registers nothing. A new id is registered through `createSource(id)`; a
// source already under the id (of any kind) is filled instead. The entries
// ("assets": array elements, object values in key order, one value for a
// scalar, none for null) are read with `basePath` for "{{base_url}}"; with
// a matcher only objects whose string "id" matches one of its wildcard
// patterns are read. The first entry that does not read ends the call with
// its error (the entries before it stay); an entry the source refuses is
// dropped. Every entry added is announced as a change of the source. A text
// whose arrays and objects nest deeper than `maxDepth` gives the same error
// naming the limit (types::jsonNestingRefusal), found before it is parsed.
Result<std::string> addLocalAssetSourceFromDocument(AssetRegistry& registry, const std::string& json,
                                                    const std::string& basePath,
                                                    const std::optional<std::vector<std::string>>& matcher,
                                                    const std::function<void(const std::string&)>& createSource,
                                                    std::size_t maxDepth);

}  // namespace qor::assets
