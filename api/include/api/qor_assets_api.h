// The facade's asset sources: the local and host-implemented sources, their
// operations by id, the engine's default application of an asset and the
// source events.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

// Applies an asset to the scene and reports the created block.
using ApplyAssetFn =
    std::function<void(const assets::FindAssetResult&, std::function<void(const QORResult<Block>&)>)>;
// Applies an asset to an existing block.
using ApplyAssetToBlockFn =
    std::function<void(const assets::FindAssetResult&, Block, std::function<void(const QORResult<void>&)>)>;

// The functions of an asset source that the host implements. Only
// findAssets is required; each completion is called once, whenever the host
// answers (see addAssetSource for what the missing ones answer).
struct HostAssetSourceFunctions {
  std::function<void(const assets::FindAssetsQuery&,
                     std::function<void(const QORResult<assets::FindAssetsResult>&)>)>
      findAssets;
  std::function<void(const std::string&, const assets::FetchAssetQuery&,
                     std::function<void(const QORResult<std::optional<assets::FindAssetResult>>&)>)>
      fetchAsset;
  std::function<void(std::function<void(const QORResult<std::vector<std::string>>&)>)> getGroups;
  std::function<std::vector<std::string>()> getSupportedMimeTypes;
  std::function<assets::AssetResultCredits()> credits;
  std::function<assets::AssetResultLicense()> license;
  ApplyAssetFn applyAsset;
  ApplyAssetToBlockFn applyAssetToBlock;
  std::function<void(const assets::FindAssetResult&, const assets::AssetProperty&,
                     std::function<void(const QORResult<void>&)>)>
      applyAssetProperty;
  std::function<void(const assets::AssetDefinition&, std::function<void(const QORResult<void>&)>)> addAsset;
  std::function<void(const std::string&, std::function<void(const QORResult<void>&)>)> removeAsset;
};

class QORAssetsApi : public QORFacadeBase<QORAssetsApi> {
 public:
  // ---- Asset sources (qor_assets_sources.cpp, qor_assets_source_operations.cpp,
  // qor_assets_default_application.cpp, qor_assets_local_source_documents.cpp) ----
  QORResult<void> addLocalAssetSource(const std::string& sourceId, const std::vector<std::string>& supportedMimeTypes,
                                      ApplyAssetFn applyAsset, ApplyAssetToBlockFn applyAssetToBlock);
  // Every source but the document's typefaces may be removed.
  QORResult<void> removeAssetSource(const std::string& sourceId);
  // The ids in byte order, without the document's typefaces.
  std::vector<std::string> findAllAssetSources();
  // A source whose operations the host supplies. An id in use gives
  // "ASSET.SOURCE_ALREADY_EXISTS", a missing findAssets
  // "ASSET.FIND_FN_REQUIRED". Missing functions answer: groups and MIME
  // types empty lists, credits and licence empty records, applying the
  // engine's default application, properties "ASSET.SOURCE_NO_PROPERTY_MOD",
  // additions "ASSET.SOURCE_ADD_DENIED", removals
  // "ASSET.SOURCE_REMOVE_DENIED" and fetches
  // "BINDING.ASSET_SOURCE_FETCH_UNSUPPORTED".
  QORResult<void> addAssetSource(const std::string& sourceId, HostAssetSourceFunctions functions);
  // The asset-source operations by id (engine/assets/asset_source_operations.h):
  // an unknown id gives "ASSET.SOURCE_NOT_EXISTS", through the callback
  // before the call returns where there is one; a source's answer passes
  // through unchanged.
  void findAssetSourceAssets(const std::string& sourceId, const assets::FindAssetsQuery& query,
                             std::function<void(const QORResult<assets::FindAssetsResult>&)> callback);
  void fetchAssetSourceAsset(const std::string& sourceId, const std::string& assetId,
                             const assets::FetchAssetQuery& query,
                             std::function<void(const QORResult<std::optional<assets::FindAssetResult>>&)> callback);
  void getAssetSourceGroups(const std::string& sourceId,
                            std::function<void(const QORResult<std::vector<std::string>>&)> callback);
  QORResult<std::vector<std::string>> getAssetSourceSupportedMimeTypes(const std::string& sourceId);
  QORResult<assets::AssetResultCredits> getAssetSourceCredits(const std::string& sourceId);
  QORResult<assets::AssetResultLicense> getAssetSourceLicense(const std::string& sourceId);
  // Answer once the source has made the change (a host source: once the
  // host has run it); a change is announced to the updated-subscribers.
  void addAssetToSource(const std::string& sourceId, const assets::AssetDefinition& asset,
                        std::function<void(const QORResult<void>&)> callback);
  void removeAssetFromSource(const std::string& sourceId, const std::string& assetId,
                             std::function<void(const QORResult<void>&)> callback);
  // An unknown id gives "ASSET.SOURCE_UNKNOWN".
  QORResult<void> assetSourceContentsChanged(const std::string& sourceId);
  void applyAssetSourceAsset(const std::string& sourceId, const assets::FindAssetResult& asset,
                             std::function<void(QORResult<Block>)> callback);
  void applyAssetSourceAssetToBlock(const std::string& sourceId, const assets::FindAssetResult& asset, Block block,
                                    std::function<void(QORResult<void>)> callback);
  void applyAssetSourceProperty(const std::string& sourceId, const assets::FindAssetResult& asset,
                                const assets::AssetProperty& property,
                                std::function<void(const QORResult<void>&)> callback);
  // The engine's own application of an asset (engine/assetapply/): a page
  // of a preset size or a new block in the current page, answered at once
  // or once the asset's resource has loaded; and new media or geometry for
  // an existing block, answered before the call returns.
  void defaultApplyAsset(const assets::FindAssetResult& asset, std::function<void(const QORResult<Block>&)> callback);
  void defaultApplyAssetToBlock(const assets::FindAssetResult& asset, Block block,
                                std::function<void(const QORResult<void>&)> callback);
  // Told a source id once per change, during the event delivery of update().
  Subscription subscribeToAssetSourceAdded(std::function<void(const std::string&)> callback);
  Subscription subscribeToAssetSourceRemoved(std::function<void(const std::string&)> callback);
  Subscription subscribeToAssetSourceUpdated(std::function<void(const std::string&)> callback);
  // A local source from a definition document (text, or loaded from a URI
  // whose base path is the folder above the document's). Without a base
  // path the "basePath" setting applies; a matcher keeps the entries whose
  // id matches one of its wildcard patterns.
  QORResult<std::string> addLocalAssetSourceFromJSONString(const std::string& json,
                                                           const std::optional<std::string>& basePath,
                                                           const std::optional<std::vector<std::string>>& matcher);
  void addLocalAssetSourceFromJSONURI(const std::string& uri, std::optional<std::vector<std::string>> matcher,
                                      std::function<void(QORResult<std::string>)> callback);

 protected:
  QORAssetsApi() = default;
  ~QORAssetsApi() = default;
};

}  // namespace qor
