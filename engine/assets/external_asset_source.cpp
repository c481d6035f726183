#include "engine/assets/external_asset_source.h"

#include <utility>

namespace qor::assets {

ExternalAssetSource::ExternalAssetSource(Functions functions) : functions_(std::move(functions)) {}

Result<void> ExternalAssetSource::addAsset(const AssetDefinition& asset) {
  if (!functions_.addAsset) return makeError(ErrorId::BINDING_ASSET_SOURCE_ADD_UNSUPPORTED);
  return functions_.addAsset(asset);
}

bool ExternalAssetSource::canAddAsset() const { return true; }

bool ExternalAssetSource::canRemoveAsset() const { return true; }

bool ExternalAssetSource::isEngineSide() const { return false; }

Result<void> ExternalAssetSource::removeAsset(const std::string& assetId) {
  if (!functions_.removeAsset) return makeError(ErrorId::BINDING_ASSET_SOURCE_REMOVE_UNSUPPORTED);
  return functions_.removeAsset(assetId);
}

void ExternalAssetSource::findAssets(const SceneEntitiesService& /*scene*/, const FindAssetsQuery& query,
                                     const FindAssetsCallback& callback) {
  if (!functions_.findAssets) {
    callback(makeError(ErrorId::ASSET_FIND_FN_REQUIRED));
    return;
  }
  functions_.findAssets(query, FindAssetsCallback(callback));
}

void ExternalAssetSource::fetchAsset(const SceneEntitiesService& /*scene*/, const std::string& assetId,
                                     const std::optional<std::string>& locale, const FetchAssetCallback& callback) {
  if (!functions_.fetchAsset) {
    callback(std::optional<FindAssetResult>());
    return;
  }
  functions_.fetchAsset(assetId, FetchAssetQuery{locale.value_or(std::string())}, FetchAssetCallback(callback));
}

void ExternalAssetSource::getGroups(const GetGroupsCallback& callback) {
  if (!functions_.getGroups) {
    callback(std::vector<std::string>());
    return;
  }
  functions_.getGroups(GetGroupsCallback(callback));
}

std::vector<std::string> ExternalAssetSource::getSupportedMimeTypes() const {
  return functions_.getSupportedMimeTypes ? functions_.getSupportedMimeTypes() : std::vector<std::string>();
}

AssetResultCredits ExternalAssetSource::getCredits() const {
  return functions_.credits ? functions_.credits() : AssetResultCredits();
}

AssetResultLicense ExternalAssetSource::getLicense() const {
  return functions_.license ? functions_.license() : AssetResultLicense();
}

void ExternalAssetSource::applyAsset(SceneEntitiesService& /*scene*/, const FindAssetResult& asset,
                                     const ApplyAssetCallback& callback) {
  functions_.applyAsset(asset, ApplyAssetCallback(callback));
}

void ExternalAssetSource::applyAssetToBlock(SceneEntitiesService& /*scene*/, const FindAssetResult& asset,
                                            Block block, const ApplyAssetToBlockCallback& callback) {
  functions_.applyAssetToBlock(asset, block, ApplyAssetToBlockCallback(callback));
}

void ExternalAssetSource::applyProperty(SceneEntitiesService& /*scene*/, const FindAssetResult& asset,
                                        const AssetProperty& property, const ApplyPropertyCallback& callback) {
  if (!functions_.applyAssetProperty) {
    callback(makeError(ErrorId::BINDING_ASSET_SOURCE_APPLY_PROPERTIES_UNSUPPORTED));
    return;
  }
  functions_.applyAssetProperty(asset, property, ApplyPropertyCallback(callback));
}

}  // namespace qor::assets
