// The asset-source operations of the facade by source id: each converts the
// completion between the result flavours and calls one operation of
// engine/assets/asset_source_operations.h.
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source_operations.h"
#include "engine/entities/entities_service.h"
#include "engine/events/event_subscription_service.h"

namespace qor {

namespace {

// Hands out the registered object itself, not a copy, so these operations see the sources that
// addLocalAssetSource and addAssetSource put in the same registry.
assets::AssetRegistry& assetRegistry(core::ServiceRegistry& services) {
  return services.get<assets::AssetRegistry>();
}

}  // namespace

// Returns nothing itself, so the host learns the outcome, a page of results or an error, only
// through the callback.
void QOR::findAssetSourceAssets(const std::string& sourceId, const assets::FindAssetsQuery& query,
                                std::function<void(const QORResult<assets::FindAssetsResult>&)> callback) {
  assets::findAssetSourceAssets(assetRegistry(impl_->services),
                                impl_->services.get<entities::SceneEntitiesService>(), sourceId, query,
                                facadeCompletion<assets::FindAssetsResult>(std::move(callback)));
}

// The result wraps an optional, so a host has three outcomes to tell apart: an error, a success
// without an asset and a success with one. Test the result before looking into the optional.
void QOR::fetchAssetSourceAsset(
    const std::string& sourceId, const std::string& assetId, const assets::FetchAssetQuery& query,
    std::function<void(const QORResult<std::optional<assets::FindAssetResult>>&)> callback) {
  assets::fetchAssetSourceAsset(assetRegistry(impl_->services),
                                impl_->services.get<entities::SceneEntitiesService>(), sourceId, assetId, query,
                                facadeCompletion<std::optional<assets::FindAssetResult>>(std::move(callback)));
}

// Groups need the registry alone; finding, fetching and applying also hand over the scene's
// entities.
void QOR::getAssetSourceGroups(const std::string& sourceId,
                               std::function<void(const QORResult<std::vector<std::string>>&)> callback) {
  assets::getAssetSourceGroups(assetRegistry(impl_->services), sourceId,
                               facadeCompletion<std::vector<std::string>>(std::move(callback)));
}

// The question is answered at once, so the engine's result is converted and returned and no
// completion is involved. Credits and licence work the same way.
QORResult<std::vector<std::string>> QOR::getAssetSourceSupportedMimeTypes(const std::string& sourceId) {
  return toFacadeResult(assets::getAssetSourceSupportedMimeTypes(assetRegistry(impl_->services), sourceId));
}

QORResult<assets::AssetResultCredits> QOR::getAssetSourceCredits(const std::string& sourceId) {
  return toFacadeResult(assets::getAssetSourceCredits(assetRegistry(impl_->services), sourceId));
}

QORResult<assets::AssetResultLicense> QOR::getAssetSourceLicense(const std::string& sourceId) {
  return toFacadeResult(assets::getAssetSourceLicense(assetRegistry(impl_->services), sourceId));
}

// The completion carries no value: the callback is told of success or of an error and does not
// receive the added asset.
void QOR::addAssetToSource(const std::string& sourceId, const assets::AssetDefinition& asset,
                           std::function<void(const QORResult<void>&)> callback) {
  assets::addAssetToSource(assetRegistry(impl_->services), sourceId, asset,
                           facadeCompletion<void>(std::move(callback)));
}

void QOR::removeAssetFromSource(const std::string& sourceId, const std::string& assetId,
                                std::function<void(const QORResult<void>&)> callback) {
  assets::removeAssetFromSource(assetRegistry(impl_->services), sourceId, assetId,
                                facadeCompletion<void>(std::move(callback)));
}

// Only passes the announcement on. The source's assets are neither read nor changed here, so a
// host calls this after it has changed them itself.
QORResult<void> QOR::assetSourceContentsChanged(const std::string& sourceId) {
  return toFacadeResult(assets::announceAssetSourceContentsChanged(assetRegistry(impl_->services), sourceId));
}

// The engine reports the new block as a plain std::uint32_t, hence the template argument, while
// the host's callback takes a QORResult of Block.
void QOR::applyAssetSourceAsset(const std::string& sourceId, const assets::FindAssetResult& asset,
                                std::function<void(QORResult<Block>)> callback) {
  assets::applyAssetSourceAsset(assetRegistry(impl_->services),
                                impl_->services.get<entities::SceneEntitiesService>(), sourceId, asset,
                                facadeCompletion<std::uint32_t>(std::move(callback)));
}

// The block already exists, so the completion has no id to report. The id goes to the engine as it
// stands, without the toEntity step that the block methods of the facade use.
void QOR::applyAssetSourceAssetToBlock(const std::string& sourceId, const assets::FindAssetResult& asset,
                                       Block block, std::function<void(QORResult<void>)> callback) {
  assets::applyAssetSourceAssetToBlock(assetRegistry(impl_->services),
                                       impl_->services.get<entities::SceneEntitiesService>(), sourceId, asset,
                                       block, facadeCompletion<void>(std::move(callback)));
}

// Both the asset and the one property to apply are passed, because the property alone does not say
// which asset it belongs to.
void QOR::applyAssetSourceProperty(const std::string& sourceId, const assets::FindAssetResult& asset,
                                   const assets::AssetProperty& property,
                                   std::function<void(const QORResult<void>&)> callback) {
  assets::applyAssetSourceProperty(assetRegistry(impl_->services),
                                   impl_->services.get<entities::SceneEntitiesService>(), sourceId, asset, property,
                                   facadeCompletion<void>(std::move(callback)));
}

namespace {

// An empty callback hears nothing.
events::AssetSourceCallback orSilence(std::function<void(const std::string&)> callback) {
  // The lambda owns the callback by move, so it stays valid after the subscribing method has
  // returned.
  return [callback = std::move(callback)](const std::string& id) {
    // Calling an empty std::function throws std::bad_function_call, so the test keeps an event
    // from raising it. It is made per event, and the subscription itself is set up either way.
    if (callback) callback(id);
  };
}

}  // namespace

// The callback gets the source id alone; a host that wants more asks the facade with that id.
Subscription QOR::subscribeToAssetSourceAdded(std::function<void(const std::string&)> callback) {
  return impl_->services.get<events::EventSubscriptionService>().subscribeToAssetSourceAdded(
      orSilence(std::move(callback)));
}

Subscription QOR::subscribeToAssetSourceRemoved(std::function<void(const std::string&)> callback) {
  return impl_->services.get<events::EventSubscriptionService>().subscribeToAssetSourceRemoved(
      orSilence(std::move(callback)));
}

Subscription QOR::subscribeToAssetSourceUpdated(std::function<void(const std::string&)> callback) {
  return impl_->services.get<events::EventSubscriptionService>().subscribeToAssetSourceUpdated(
      orSilence(std::move(callback)));
}

}  // namespace qor
