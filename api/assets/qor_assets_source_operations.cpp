// The asset-source operations of the facade by source id: each converts the
// completion between the result flavours and calls one operation of
// engine/assets/asset_source_operations.h.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "api/base/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source_operations.h"
#include "engine/entities/entities_service.h"
#include "engine/events/event_subscription_service.h"

namespace qor {

namespace {

// Shortens the lookup that the operations below share. The registry belongs to the service
// container, so the reference must not outlive it.
assets::AssetRegistry& assetRegistry(core::ServiceRegistry& services) {
  return services.get<assets::AssetRegistry>();
}

}  // namespace

// The scene service goes along with the query. facadeCompletion wraps the host's callback so that
// the engine can report in its own result type; the host's callback is moved in and is empty here
// afterwards.
void QORAssetsApi::findAssetSourceAssets(const std::string& sourceId, const assets::FindAssetsQuery& query,
                                         std::function<void(const QORResult<assets::FindAssetsResult>&)> callback) {
  assets::findAssetSourceAssets(assetRegistry(servicesOf(facade())),
                                servicesOf(facade()).get<entities::SceneEntitiesService>(), sourceId, query,
                                facadeCompletion<assets::FindAssetsResult>(std::move(callback)));
}

// The optional sits inside the result, so a completion can say "no such asset" without an error.
// Hosts have to test both layers before they read the asset.
void QORAssetsApi::fetchAssetSourceAsset(
    const std::string& sourceId, const std::string& assetId, const assets::FetchAssetQuery& query,
    std::function<void(const QORResult<std::optional<assets::FindAssetResult>>&)> callback) {
  assets::fetchAssetSourceAsset(assetRegistry(servicesOf(facade())),
                                servicesOf(facade()).get<entities::SceneEntitiesService>(), sourceId, assetId, query,
                                facadeCompletion<std::optional<assets::FindAssetResult>>(std::move(callback)));
}

// Needs the registry only, unlike the two lookups above, and still answers through a callback.
void QORAssetsApi::getAssetSourceGroups(const std::string& sourceId,
                                        std::function<void(const QORResult<std::vector<std::string>>&)> callback) {
  assets::getAssetSourceGroups(assetRegistry(servicesOf(facade())), sourceId,
                               facadeCompletion<std::vector<std::string>>(std::move(callback)));
}

// Answers directly instead of through a callback, so toFacadeResult converts the returned value
// and no completion is wrapped.
QORResult<std::vector<std::string>> QORAssetsApi::getAssetSourceSupportedMimeTypes(const std::string& sourceId) {
  return toFacadeResult(assets::getAssetSourceSupportedMimeTypes(assetRegistry(servicesOf(facade())), sourceId));
}

// Returned by value, so the credits stay usable after the source is removed.
QORResult<assets::AssetResultCredits> QORAssetsApi::getAssetSourceCredits(const std::string& sourceId) {
  return toFacadeResult(assets::getAssetSourceCredits(assetRegistry(servicesOf(facade())), sourceId));
}

QORResult<assets::AssetResultLicense> QORAssetsApi::getAssetSourceLicense(const std::string& sourceId) {
  return toFacadeResult(assets::getAssetSourceLicense(assetRegistry(servicesOf(facade())), sourceId));
}

// The new asset is described by a definition and not by a search result. Success carries no value,
// so the callback learns only whether it worked.
void QORAssetsApi::addAssetToSource(const std::string& sourceId, const assets::AssetDefinition& asset,
                                    std::function<void(const QORResult<void>&)> callback) {
  assets::addAssetToSource(assetRegistry(servicesOf(facade())), sourceId, asset,
                           facadeCompletion<void>(std::move(callback)));
}

// Takes the id of an asset within the source. To drop a whole source use removeAssetSource.
void QORAssetsApi::removeAssetFromSource(const std::string& sourceId, const std::string& assetId,
                                         std::function<void(const QORResult<void>&)> callback) {
  assets::removeAssetFromSource(assetRegistry(servicesOf(facade())), sourceId, assetId,
                                facadeCompletion<void>(std::move(callback)));
}

// Announces a change and does not alter the source's assets itself. Call it after the contents
// have changed, so that listeners who search again find the new state.
QORResult<void> QORAssetsApi::assetSourceContentsChanged(const std::string& sourceId) {
  return toFacadeResult(assets::announceAssetSourceContentsChanged(assetRegistry(servicesOf(facade())), sourceId));
}

// The engine names the created block as a plain std::uint32_t, so the completion is made for that
// type while the host's callback receives a Block.
void QORAssetsApi::applyAssetSourceAsset(const std::string& sourceId, const assets::FindAssetResult& asset,
                                         std::function<void(QORResult<Block>)> callback) {
  assets::applyAssetSourceAsset(assetRegistry(servicesOf(facade())),
                                servicesOf(facade()).get<entities::SceneEntitiesService>(), sourceId, asset,
                                facadeCompletion<std::uint32_t>(std::move(callback)));
}

// The block id is handed over as it is, without toEntity, because this engine operation works with
// ids. The target exists already, so the completion has no block to return.
void QORAssetsApi::applyAssetSourceAssetToBlock(const std::string& sourceId, const assets::FindAssetResult& asset,
                                                Block block, std::function<void(QORResult<void>)> callback) {
  assets::applyAssetSourceAssetToBlock(assetRegistry(servicesOf(facade())),
                                       servicesOf(facade()).get<entities::SceneEntitiesService>(), sourceId, asset,
                                       block, facadeCompletion<void>(std::move(callback)));
}

// Applies a single property of an asset. Both the asset and the property are passed, since the
// property on its own does not say which asset it belongs to.
void QORAssetsApi::applyAssetSourceProperty(const std::string& sourceId, const assets::FindAssetResult& asset,
                                            const assets::AssetProperty& property,
                                            std::function<void(const QORResult<void>&)> callback) {
  assets::applyAssetSourceProperty(assetRegistry(servicesOf(facade())),
                                   servicesOf(facade()).get<entities::SceneEntitiesService>(), sourceId, asset,
                                   property, facadeCompletion<void>(std::move(callback)));
}

namespace {

// An empty callback hears nothing.
events::AssetSourceCallback orSilence(std::function<void(const std::string&)> callback) {
  // Calling an empty std::function throws std::bad_function_call, so the test is made inside the
  // wrapper on every event. The callback is moved into the closure and lives as long as the
  // subscription's function does.
  return [callback = std::move(callback)](const std::string& id) {
    if (callback) callback(id);
  };
}

}  // namespace

// The event service sees the wrapper from orSilence and not the host's function, so an empty
// callback can be subscribed too. The callback gets the id of the source. The Subscription goes
// back to the caller, as nothing here keeps it.
Subscription QORAssetsApi::subscribeToAssetSourceAdded(std::function<void(const std::string&)> callback) {
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToAssetSourceAdded(
      orSilence(std::move(callback)));
}

// The callback receives only the id, so a host that needs details of the source has to have noted
// them before its removal.
Subscription QORAssetsApi::subscribeToAssetSourceRemoved(std::function<void(const std::string&)> callback) {
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToAssetSourceRemoved(
      orSilence(std::move(callback)));
}

// Reports the id of the changed source and not what changed; a listener has to query the source
// again to learn that.
Subscription QORAssetsApi::subscribeToAssetSourceUpdated(std::function<void(const std::string&)> callback) {
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToAssetSourceUpdated(
      orSilence(std::move(callback)));
}

}  // namespace qor
