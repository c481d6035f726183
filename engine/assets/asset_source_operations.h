// What the engine API does with a registered asset source, by its id: list
// and remove sources, forward searches, fetches, group and MIME-type
// listings, credits and licences, additions and removals of assets, content
// announcements and the apply operations to the source that owns them.
//
// A source id is compared byte for byte. An id that is not registered gives
// "ASSET.SOURCE_NOT_EXISTS" (announcements: "ASSET.SOURCE_UNKNOWN"); the
// operations that answer through a callback answer that before they return.
// A source's own answer, value or error, passes through unchanged.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset_source.h"

namespace qor::assets {

class AssetRegistry;

// Every id except the document typefaces source, in byte order.
std::vector<std::string> listAssetSources(const AssetRegistry& registry);

// The document typefaces source is refused ("ASSET.SOURCE_NOT_REMOVABLE").
Result<void> removeAssetSource(AssetRegistry& registry, const std::string& sourceId);

void findAssetSourceAssets(AssetRegistry& registry, const SceneEntitiesService& scene, const std::string& sourceId,
                           const FindAssetsQuery& query, const FindAssetsCallback& callback);
void fetchAssetSourceAsset(AssetRegistry& registry, const SceneEntitiesService& scene, const std::string& sourceId,
                           const std::string& assetId, const FetchAssetQuery& query,
                           const FetchAssetCallback& callback);
void getAssetSourceGroups(AssetRegistry& registry, const std::string& sourceId, const GetGroupsCallback& callback);
Result<std::vector<std::string>> getAssetSourceSupportedMimeTypes(AssetRegistry& registry,
                                                                  const std::string& sourceId);
Result<AssetResultCredits> getAssetSourceCredits(AssetRegistry& registry, const std::string& sourceId);
Result<AssetResultLicense> getAssetSourceLicense(AssetRegistry& registry, const std::string& sourceId);

// Adds or removes one asset once the source allows it
// ("ASSET.SOURCE_CANNOT_ADD_ASSETS" / "ASSET.SOURCE_CANNOT_REMOVE_ASSETS"
// otherwise) and, when the source reports success, announces its contents
// as changed before the callback runs. A host source answers when its host
// has run the change.
void addAssetToSource(AssetRegistry& registry, const std::string& sourceId, const AssetDefinition& asset,
                      const ChangeAssetCallback& callback);
void removeAssetFromSource(AssetRegistry& registry, const std::string& sourceId, const std::string& assetId,
                           const ChangeAssetCallback& callback);

// Tells the listeners of the registry's contents-changed signal.
Result<void> announceAssetSourceContentsChanged(AssetRegistry& registry, const std::string& sourceId);

void applyAssetSourceAsset(AssetRegistry& registry, SceneEntitiesService& scene, const std::string& sourceId,
                           const FindAssetResult& asset, const ApplyAssetCallback& callback);
void applyAssetSourceAssetToBlock(AssetRegistry& registry, SceneEntitiesService& scene,
                                  const std::string& sourceId, const FindAssetResult& asset, Block block,
                                  const ApplyAssetToBlockCallback& callback);
void applyAssetSourceProperty(AssetRegistry& registry, SceneEntitiesService& scene, const std::string& sourceId,
                              const FindAssetResult& asset, const AssetProperty& property,
                              const ApplyPropertyCallback& callback);

}  // namespace qor::assets
