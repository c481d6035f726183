/*
 * Gives engine sources their default answers, refusals for changes and empty values for
 * descriptions, and picks between an asset's own credits or licence and those of its source.
 */
#include "engine/assets/asset_source.h"

namespace qor::assets {

Result<void> IEngineAssetSource::addAsset(const AssetDefinition& /*asset*/) {
  return makeError(ErrorId::ASSET_DOCUMENT_SOURCE_NO_ADD);
}

bool IEngineAssetSource::canAddAsset() const { return false; }

bool IEngineAssetSource::canRemoveAsset() const { return false; }

bool IEngineAssetSource::isEngineSide() const { return true; }

Result<void> IEngineAssetSource::removeAsset(const std::string& /*assetId*/) {
  return makeError(ErrorId::ASSET_DOCUMENT_SOURCE_NO_REMOVE);
}

std::vector<std::string> IEngineAssetSource::getSupportedMimeTypes() const { return {}; }

AssetResultCredits IEngineAssetSource::getCredits() const { return {}; }

AssetResultLicense IEngineAssetSource::getLicense() const { return {}; }

void IEngineAssetSource::applyProperty(SceneEntitiesService& /*scene*/, const FindAssetResult& /*asset*/,
                                       const AssetProperty& /*property*/, const ApplyPropertyCallback& callback) {
  // The refusal goes through the callback, before the call returns, because the operation itself
  // has no return value.
  callback(makeError(ErrorId::ASSET_SOURCE_NO_PROPERTY_MOD));
}

// The two records are not merged: an asset with only a url set gives its own credits with the
// empty name, and the source's name is not filled in.
AssetResultCredits resolveCredits(const AssetDefinition& asset, const IAssetSource& source) {
  if (!asset.credits->name.empty() || !asset.credits->url.empty()) return asset.credits;
  return source.getCredits();
}

AssetResultLicense resolveLicense(const AssetDefinition& asset, const IAssetSource& source) {
  if (!asset.license->name.empty() || !asset.license->url.empty()) return asset.license;
  return source.getLicense();
}

}  // namespace qor::assets
