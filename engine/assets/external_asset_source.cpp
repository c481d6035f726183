/*
 * Passes asset operations on to the host functions held in functions_, without the scene, and
 * answers by itself where an optional function is empty. Additions and removals exist in two
 * forms: those ending in Then give the host the caller's callback, and those with a return value
 * run them through answerGivenAtOnce and return what was answered before the call came back. No
 * state beyond the functions is kept, so nothing is cached between calls.
 */
#include "engine/assets/external_asset_source.h"

#include <memory>
#include <optional>
#include <utility>

namespace qor::assets {

ExternalAssetSource::ExternalAssetSource(Functions functions) : functions_(std::move(functions)) {}

namespace {

// Runs a change through the host and returns the answer it gave during the
// call; success when it answers later.
template <typename Start>
Result<void> answerGivenAtOnce(Start&& start) {
  // Shared ownership, because the host may keep the callback and call it after this function has
  // returned, when a reference to a local would dangle. An answer that late is stored here and
  // read by nobody.
  auto answer = std::make_shared<std::optional<Result<void>>>();
  start([answer](const Result<void>& result) {
    // Only the first answer counts; a second one is dropped.
    if (!answer->has_value()) answer->emplace(result);
  });
  if (answer->has_value()) return std::move(**answer);
  return {};
}

}  // namespace

// Without a host function the error comes back as the return value, since addAssetThen then calls
// done before it returns.
Result<void> ExternalAssetSource::addAsset(const AssetDefinition& asset) {
  return answerGivenAtOnce([&](const ChangeAssetCallback& done) { addAssetThen(asset, done); });
}

void ExternalAssetSource::addAssetThen(const AssetDefinition& asset, const ChangeAssetCallback& callback) {
  if (!functions_.addAsset) {
    callback(makeError(ErrorId::BINDING_ASSET_SOURCE_ADD_UNSUPPORTED));
    return;
  }
  functions_.addAsset(asset, callback);
}

// True even when functions_.addAsset is empty; the lack shows only as the error of the addition.
bool ExternalAssetSource::canAddAsset() const { return true; }

bool ExternalAssetSource::canRemoveAsset() const { return true; }

bool ExternalAssetSource::isEngineSide() const { return false; }

Result<void> ExternalAssetSource::removeAsset(const std::string& assetId) {
  return answerGivenAtOnce([&](const ChangeAssetCallback& done) { removeAssetThen(assetId, done); });
}

void ExternalAssetSource::removeAssetThen(const std::string& assetId, const ChangeAssetCallback& callback) {
  if (!functions_.removeAsset) {
    callback(makeError(ErrorId::BINDING_ASSET_SOURCE_REMOVE_UNSUPPORTED));
    return;
  }
  functions_.removeAsset(assetId, callback);
}

void ExternalAssetSource::findAssets(const SceneEntitiesService& /*scene*/, const FindAssetsQuery& query,
                                     const FindAssetsCallback& callback) {
  if (!functions_.findAssets) {
    callback(makeError(ErrorId::ASSET_FIND_FN_REQUIRED));
    return;
  }
  // The host gets a reference to a temporary callback that ends with this call, so a function that
  // answers later has to keep a copy.
  functions_.findAssets(query, FindAssetsCallback(callback));
}

void ExternalAssetSource::fetchAsset(const SceneEntitiesService& /*scene*/, const std::string& assetId,
                                     const std::optional<std::string>& locale, const FetchAssetCallback& callback) {
  if (!functions_.fetchAsset) {
    callback(makeError(ErrorId::BINDING_ASSET_SOURCE_FETCH_UNSUPPORTED));
    return;
  }
  // No locale and an empty one look the same to the host: both arrive as an empty text.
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
  // Called without a test, as in applyAssetToBlock: an empty std::function would throw
  // std::bad_function_call.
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
