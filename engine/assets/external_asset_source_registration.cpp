/*
 * Checks the id and findAssets, fills gaps in the host's functions with default answers, then
 * moves the set into a new source owned by the registry. The defaults answer before they return,
 * so ExternalAssetSource::addAsset and removeAsset return the denial directly.
 */
#include "engine/assets/external_asset_source_registration.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/assets/asset_registry.h"

namespace qor::assets {

Result<void> addExternalAssetSource(AssetRegistry& registry, const std::string& sourceId,
                                    ExternalAssetSource::Functions functions) {
  if (registry.contains(sourceId)) return makeError(ErrorId::ASSET_SOURCE_ALREADY_EXISTS, {{"sourceId", sourceId}});
  if (!functions.findAssets) return makeError(ErrorId::ASSET_FIND_FN_REQUIRED);
  if (!functions.getGroups) {
    functions.getGroups = [](const GetGroupsCallback& done) { done(std::vector<std::string>()); };
  }
  if (!functions.applyAssetProperty) {
    functions.applyAssetProperty = [](const FindAssetResult&, const AssetProperty&, const ApplyPropertyCallback& done) {
      done(makeError(ErrorId::ASSET_SOURCE_NO_PROPERTY_MOD));
    };
  }
  if (!functions.addAsset) {
    // Captures the id by value, because the function lives on in the source after the sourceId
    // reference is gone.
    functions.addAsset = [sourceId](const AssetDefinition&, const ChangeAssetCallback& done) {
      done(makeError(ErrorId::ASSET_SOURCE_ADD_DENIED, {{"sourceId", sourceId}}));
    };
  }
  if (!functions.removeAsset) {
    functions.removeAsset = [sourceId](const std::string&, const ChangeAssetCallback& done) {
      done(makeError(ErrorId::ASSET_SOURCE_REMOVE_DENIED, {{"sourceId", sourceId}}));
    };
  }
  // With the gaps filled, the source's own errors for a missing add, remove or property function
  // do not arise.
  registry.add(sourceId, std::make_unique<ExternalAssetSource>(std::move(functions)));
  return {};
}

}  // namespace qor::assets
