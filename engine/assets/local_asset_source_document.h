// A local asset source filled from a definition document: a JSON object
// whose "id" names the source and whose "assets" lists its entries. The
// document is read in one step, which touches no engine state and may run
// on any thread, and added to the asset registry in another, on the engine
// thread.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/asset_id_index.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"
#include "engine/types/json_limits.h"

namespace qor::assets {

class AssetRegistry;

// A definition document read: the id of its source and the definitions of
// its entries, in their order, up to the first entry that does not read,
// whose error ends the document's addition once the entries before it are
// added. Of entries with the same id only the first is kept (a source takes
// no second asset of an id); `ids` indexes the definitions by id.
struct AssetSourceDocument {
  std::string sourceId;
  std::vector<AssetDefinition> definitions;
  AssetIdIndex ids;

  // Keeps the definition unless one of its id is kept already.
  void keep(AssetDefinition&& definition) {
    definitions.push_back(std::move(definition));
    if (!ids.addNew(definitions.size() - 1, definitions)) definitions.pop_back();
  }
  std::optional<Error> stoppedBy;
};

// The members of a definition document that are read; others are not
// built.
inline constexpr std::string_view kAssetSourceDocumentMembers[] = {"id", "assets"};

// Reads the parsed `document`. One that is not an object with "id" and
// "assets", or whose "id" is no text, gives "ASSET.JSON_MALFORMED_LOCAL".
// The entries ("assets": array elements, object values in key order, one
// value for a scalar, none for null) are read with `basePath` for
// "{{base_url}}"; with a matcher only objects whose string "id" matches one
// of its wildcard patterns are read (an entry whose "id" is no text stops
// the entries with "ASSET.JSON_MALFORMED_LOCAL").
Result<AssetSourceDocument> readAssetSourceDocument(const nlohmann::json& document, const std::string& basePath,
                                                    const std::optional<std::vector<std::string>>& matcher);

// How readAssetSourceText refuses a text that is not a document: the
// error, with its parameters, of a text that is no JSON or is null (the
// same naming the limit for one beyond the limits), and whether it tells
// that the text was JSON within the limits; `stop`, once set, ends the
// parse as one of a text that is no JSON.
struct AssetSourceTextRead {
  ErrorId notJson = ErrorId::ASSET_JSON_MALFORMED_LOCAL;
  ErrorParameters parameters;
  bool* textRead = nullptr;
  const std::atomic<bool>* stop = nullptr;
};

// Reads `json` within `limits` as readAssetSourceDocument reads its parsed
// document: by tokens (readAssetSourceTokens) where they make it, else by
// the parse, leaving out the members no reader reads; the
// entries of an "assets" array are read as the parse meets them, so that
// the whole document is never held. A text beyond the limits is refused
// before it is parsed where its commas and levels show it
// (types::jsonLimitRefusal).
Result<AssetSourceDocument> readAssetSourceText(std::string_view json, const std::string& basePath,
                                                const std::optional<std::vector<std::string>>& matcher,
                                                const types::JsonLimits& limits, const AssetSourceTextRead& how);

// Adds a document read to the registry and returns the source id. A new id
// is registered through `createSource(id)`; a source already under the id
// (of any kind) is filled instead. Every definition the source takes is
// announced as a change of the source; one it refuses is dropped. The error
// that stopped the document's reading ends the call after its definitions
// are added.
Result<std::string> addAssetSourceDocument(AssetRegistry& registry, AssetSourceDocument document,
                                           const std::function<void(const std::string&)>& createSource);

// Both steps at once, on the engine thread.
Result<std::string> addLocalAssetSourceFromDocument(AssetRegistry& registry, const std::string& json,
                                                    const std::string& basePath,
                                                    const std::optional<std::vector<std::string>>& matcher,
                                                    const std::function<void(const std::string&)>& createSource,
                                                    const types::JsonLimits& limits);

}  // namespace qor::assets
