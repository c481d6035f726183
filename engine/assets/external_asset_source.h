// An asset source whose every operation is a function supplied by the host.
// The source adds nothing: each operation forwards to its function, and
// errors the host reports pass through unchanged. When and on which thread
// the host completes a callback is the host's business.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_source.h"

namespace qor::assets {

class ExternalAssetSource final : public IAssetSource {
 public:
  // The host's functions, named as the keys of the host's source object.
  struct Functions {
    std::function<void(const FindAssetsQuery&, const FindAssetsCallback&)> findAssets;
    std::function<void(const std::string&, const FetchAssetQuery&, const FetchAssetCallback&)> fetchAsset;
    std::function<void(const GetGroupsCallback&)> getGroups;
    std::function<std::vector<std::string>()> getSupportedMimeTypes;
    std::function<AssetResultCredits()> credits;
    std::function<AssetResultLicense()> license;
    std::function<void(const FindAssetResult&, const ApplyAssetCallback&)> applyAsset;
    std::function<void(const FindAssetResult&, std::uint32_t, const ApplyAssetToBlockCallback&)> applyAssetToBlock;
    std::function<void(const FindAssetResult&, const AssetProperty&, const ApplyPropertyCallback&)>
        applyAssetProperty;
    // The host answers an addition or removal when it has run it.
    std::function<void(const AssetDefinition&, const ChangeAssetCallback&)> addAsset;
    std::function<void(const std::string&, const ChangeAssetCallback&)> removeAsset;
  };

  // addExternalAssetSource (external_asset_source_registration.h) fills in
  // every function the host leaves out except fetchAsset; a fetch from a
  // source without it fails with BINDING.ASSET_SOURCE_FETCH_UNSUPPORTED.
  // findAssets, applyAsset and applyAssetToBlock must be set. Of the others,
  // a missing function answers nothing found (groups, MIME types, credits,
  // licence) or an error saying that the host did not provide it (add,
  // remove, property).
  explicit ExternalAssetSource(Functions functions);

  // The host's answer when it comes before the call returns, else success:
  // callers that need the host's answer use addAssetThen / removeAssetThen.

  Result<void> addAsset(const AssetDefinition& asset) override;
  bool canAddAsset() const override;
  bool canRemoveAsset() const override;
  bool isEngineSide() const override;
  Result<void> removeAsset(const std::string& assetId) override;
  void addAssetThen(const AssetDefinition& asset, const ChangeAssetCallback& callback) override;
  void removeAssetThen(const std::string& assetId, const ChangeAssetCallback& callback) override;
  void findAssets(const SceneEntitiesService& scene, const FindAssetsQuery& query,
                  const FindAssetsCallback& callback) override;
  void fetchAsset(const SceneEntitiesService& scene, const std::string& assetId,
                  const std::optional<std::string>& locale, const FetchAssetCallback& callback) override;
  void getGroups(const GetGroupsCallback& callback) override;
  std::vector<std::string> getSupportedMimeTypes() const override;
  AssetResultCredits getCredits() const override;
  AssetResultLicense getLicense() const override;
  void applyAsset(SceneEntitiesService& scene, const FindAssetResult& asset,
                  const ApplyAssetCallback& callback) override;
  void applyAssetToBlock(SceneEntitiesService& scene, const FindAssetResult& asset, Block block,
                         const ApplyAssetToBlockCallback& callback) override;
  void applyProperty(SceneEntitiesService& scene, const FindAssetResult& asset, const AssetProperty& property,
                     const ApplyPropertyCallback& callback) override;

 private:
  Functions functions_;
};

}  // namespace qor::assets
