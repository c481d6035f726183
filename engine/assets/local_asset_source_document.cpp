#include "engine/assets/local_asset_source_document.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/types/json_document_parse.h"
#include "engine/types/json_nesting.h"
#include "engine/utils/string_utils.h"

namespace qor::assets {

namespace {

using Json = nlohmann::json;

bool matchesAny(const std::string& id, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    if (utils::globMatch(id, pattern)) return true;
  }
  return false;
}

// Whether the matcher lets the entry through; a JSON type error is the
// call's failure.
Result<bool> takesEntry(const Json& entry, const std::optional<std::vector<std::string>>& matcher) {
  if (!matcher) return true;
  if (!entry.is_object() || !entry.contains("id")) return false;
  if (!entry.at("id").is_string()) return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  return matchesAny(entry.at("id").get<std::string>(), *matcher);
}

// One entry into the source; refused entries are dropped.
Result<void> addEntry(AssetRegistry& registry, const std::string& sourceId, const Json& entry,
                      const std::string& basePath) {
  // The entry reader needs an object with a string "id"; anything else is
  // reported as the document's fault instead of the library's exception.
  if (!entry.is_object() || !entry.contains("id") || !entry.at("id").is_string()) {
    return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  }
  Result<AssetDefinition> definition = [&]() -> Result<AssetDefinition> {
    try {
      return LocalAssetSource::parseAssetDefinitionFromJSON(entry, basePath);
    } catch (const Json::exception&) {
      return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
    }
  }();
  if (!definition.hasValue()) return definition.error();
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr || !source->canAddAsset()) return {};
  if (source->addAsset(*definition).hasValue()) registry.notifySourceUpdated(sourceId);
  return {};
}

}  // namespace

Result<std::string> addLocalAssetSourceFromDocument(AssetRegistry& registry, const std::string& json,
                                                    const std::string& basePath,
                                                    const std::optional<std::vector<std::string>>& matcher,
                                                    const std::function<void(const std::string&)>& createSource,
                                                    std::size_t maxDepth) {
  if (types::jsonNestsDeeperThan(json, maxDepth)) {
    return types::jsonNestingRefusal(ErrorId::ASSET_JSON_MALFORMED_LOCAL, maxDepth);
  }
  const Json document = qor::types::parseJsonOrDiscarded(json);
  if (!document.is_object() || !document.contains("id") || !document.contains("assets") ||
      !document.at("id").is_string()) {
    return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  }
  const std::string sourceId = document.at("id").get<std::string>();
  if (!registry.contains(sourceId)) createSource(sourceId);

  const Json& assets = document.at("assets");
  if (assets.is_null()) return sourceId;
  const auto walk = [&](const Json& entry) -> Result<void> {
    Result<bool> taken = takesEntry(entry, matcher);
    if (!taken.hasValue()) return taken.error();
    if (!*taken) return {};
    return addEntry(registry, sourceId, entry, basePath);
  };
  if (assets.is_array() || assets.is_object()) {
    for (const Json& entry : assets) {
      Result<void> added = walk(entry);
      if (!added.hasValue()) return added.error();
    }
    return sourceId;
  }
  Result<void> added = walk(assets);
  if (!added.hasValue()) return added.error();
  return sourceId;
}

}  // namespace qor::assets
