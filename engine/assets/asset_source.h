// The interface of every asset source, the base of the sources built into
// the engine, and the credits and licence of a result.
//
// Find, fetch, group listing and the apply operations report through a
// completion callback that receives its Result exactly once: the engine's
// own sources call it before the operation returns, a host source whenever
// the host answers. Everything here belongs to the engine thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/entities/entities_fwd.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assets {

using SceneEntitiesService = entities::SceneEntitiesService;
// A block id.
using Block = std::uint32_t;

// The local source that holds the typefaces the document uses; it is always
// registered and cannot be removed.
inline constexpr std::string_view documentTypefacesSourceId = "velmar.document-typefaces";

using FindAssetsCallback = std::function<void(const Result<FindAssetsResult>&)>;
using FetchAssetCallback = std::function<void(const Result<std::optional<FindAssetResult>>&)>;
using GetGroupsCallback = std::function<void(const Result<std::vector<std::string>>&)>;
using ApplyAssetCallback = std::function<void(const Result<std::uint32_t>&)>;
using ApplyAssetToBlockCallback = std::function<void(const Result<void>&)>;
using ApplyPropertyCallback = std::function<void(const Result<void>&)>;
// The answer to adding or removing one asset.
using ChangeAssetCallback = std::function<void(const Result<void>&)>;

class IAssetSource {
 public:
  virtual ~IAssetSource() = default;

  virtual Result<void> addAsset(const AssetDefinition& asset) = 0;
  // addAsset of a definition the caller gives away: a source that keeps its
  // definitions takes it without a copy.
  virtual Result<void> takeAsset(AssetDefinition&& asset) { return addAsset(asset); }
  // Whether the engine API may call addAsset / removeAsset.
  virtual bool canAddAsset() const = 0;
  virtual bool canRemoveAsset() const = 0;
  // True for sources whose assets the engine holds and answers itself.
  virtual bool isEngineSide() const = 0;
  virtual Result<void> removeAsset(const std::string& assetId) = 0;
  // The same two changes for callers that wait for the answer: a host
  // source answers once its host has run; every other source answers at
  // once with what addAsset / removeAsset return.
  virtual void addAssetThen(const AssetDefinition& asset, const ChangeAssetCallback& callback) {
    callback(addAsset(asset));
  }
  virtual void removeAssetThen(const std::string& assetId, const ChangeAssetCallback& callback) {
    callback(removeAsset(assetId));
  }

  // Answers one paged query.
  virtual void findAssets(const SceneEntitiesService& scene, const FindAssetsQuery& query,
                          const FindAssetsCallback& callback) = 0;
  // Looks one asset up by id; an empty optional means there is none.
  virtual void fetchAsset(const SceneEntitiesService& scene, const std::string& assetId,
                          const std::optional<std::string>& locale, const FetchAssetCallback& callback) = 0;
  virtual void getGroups(const GetGroupsCallback& callback) = 0;
  virtual std::vector<std::string> getSupportedMimeTypes() const = 0;
  // Empty name and url mean none.
  virtual AssetResultCredits getCredits() const = 0;
  virtual AssetResultLicense getLicense() const = 0;

  // Applies an asset to the design; the number is the source's own (the
  // block created, for sources that create one).
  virtual void applyAsset(SceneEntitiesService& scene, const FindAssetResult& asset,
                          const ApplyAssetCallback& callback) = 0;
  virtual void applyAssetToBlock(SceneEntitiesService& scene, const FindAssetResult& asset, Block block,
                                 const ApplyAssetToBlockCallback& callback) = 0;
  // Changes one property of an applied asset.
  virtual void applyProperty(SceneEntitiesService& scene, const FindAssetResult& asset,
                             const AssetProperty& property, const ApplyPropertyCallback& callback) = 0;
};

// The base of the read-only sources built into the engine. Adding and
// removing assets is refused, there are no MIME types, credits or licence,
// and properties cannot be applied unless a source says otherwise.
class IEngineAssetSource : public IAssetSource {
 public:
  Result<void> addAsset(const AssetDefinition& asset) override;
  bool canAddAsset() const override;
  bool canRemoveAsset() const override;
  bool isEngineSide() const override;
  Result<void> removeAsset(const std::string& assetId) override;
  std::vector<std::string> getSupportedMimeTypes() const override;
  AssetResultCredits getCredits() const override;
  AssetResultLicense getLicense() const override;
  void applyProperty(SceneEntitiesService& scene, const FindAssetResult& asset, const AssetProperty& property,
                     const ApplyPropertyCallback& callback) override;

  // The source's stored assets, brought up to date from the scene where the
  // source follows it.
  virtual const std::vector<AssetDefinition>& getAssetDefinitions(const SceneEntitiesService& scene) = 0;
};

// The asset's own credits when their name or url is set, else the source's.
AssetResultCredits resolveCredits(const AssetDefinition& asset, const IAssetSource& source);
// The asset's own licence when its name or url is set, else the source's.
AssetResultLicense resolveLicense(const AssetDefinition& asset, const IAssetSource& source);

}  // namespace qor::assets
