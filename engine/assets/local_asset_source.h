// The asset source whose assets live in the engine's memory: filled asset by
// asset through the engine API or from a JSON document, answering queries
// from its list and applying assets through the two functions given at its
// creation. The engine keeps one, "velmar.document-typefaces", for the
// typefaces the current document uses.
//
// The readers of a local-source JSON document entry live here too. Wrong
// JSON types (a number where a text belongs, an entry that is no object)
// are not error results: they raise the JSON library's exception, which the
// caller catches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/asset_id_index.h"
#include "engine/assets/asset_source.h"

namespace qor::assets {

class AssetRegistry;

class LocalAssetSource final : public IAssetSource {
 public:
  using ApplyAssetFunction = std::function<void(const FindAssetResult&, const ApplyAssetCallback&)>;
  using ApplyAssetToBlockFunction =
      std::function<void(const FindAssetResult&, std::uint32_t, const ApplyAssetToBlockCallback&)>;

  // Both functions must be callable.
  LocalAssetSource(std::string id, std::vector<std::string> supportedMimeTypes, ApplyAssetFunction applyAsset,
                   ApplyAssetToBlockFunction applyAssetToBlock);
  ~LocalAssetSource() override;

  // A repeated id gives ASSET.ID_ALREADY_EXISTS and changes nothing.
  Result<void> addAsset(const AssetDefinition& asset) override;
  Result<void> takeAsset(AssetDefinition&& asset) override;
  // Takes `assets`, which `ids` indexes (no two ids alike), as its assets
  // when it holds none yet; false, taking nothing, otherwise.
  bool adoptAssets(std::vector<AssetDefinition>&& assets, AssetIdIndex&& ids);
  bool canAddAsset() const override;
  bool canRemoveAsset() const override;
  bool isEngineSide() const override;
  // Removing an id that is not stored succeeds.
  Result<void> removeAsset(const std::string& assetId) override;
  void findAssets(const SceneEntitiesService& scene, const FindAssetsQuery& query,
                  const FindAssetsCallback& callback) override;
  void fetchAsset(const SceneEntitiesService& scene, const std::string& assetId,
                  const std::optional<std::string>& locale, const FetchAssetCallback& callback) override;
  // Every group once, in the order of first appearance.
  void getGroups(const GetGroupsCallback& callback) override;
  std::vector<std::string> getSupportedMimeTypes() const override;
  AssetResultCredits getCredits() const override;
  AssetResultLicense getLicense() const override;
  void applyAsset(SceneEntitiesService& scene, const FindAssetResult& asset,
                  const ApplyAssetCallback& callback) override;
  void applyAssetToBlock(SceneEntitiesService& scene, const FindAssetResult& asset, Block block,
                         const ApplyAssetToBlockCallback& callback) override;
  // Always ASSET.SOURCE_DOES_NOT_SUPPORT_APPLY_PROPERTIES.
  void applyProperty(SceneEntitiesService& scene, const FindAssetResult& asset, const AssetProperty& property,
                     const ApplyPropertyCallback& callback) override;

  const std::string& getId() const;

  // The stored assets in the order they were added, for reading and for
  // changing entries in place (ids excepted).
  std::vector<AssetDefinition>& getAssets();
  const std::vector<AssetDefinition>& getAssets() const;

  void removeAllAssets();

  // Merges a typeface into the asset whose id is the typeface's name: a new
  // name adds an asset; otherwise fonts of a new sub-family, weight and style
  // are appended, and a known font under another URI maps that URI to the
  // stored one in `uriReplacements`.
  void mergeTypeface(const Typeface& typeface, std::unordered_map<std::string, std::string>& uriReplacements);
  // The fonts the typeface of that name holds once `typeface` is merged
  // (0 where the name is an asset without a typeface, which a merge leaves).
  std::size_t mergedFontCount(const Typeface& typeface) const;

  // Every font and source-set URI equal to `oldUri` becomes `newUri`.
  void relocateResource(const std::string& oldUri, const std::string& newUri);

  // Reads one entry of a local-source document. "{{base_url}}" in meta
  // values, font URIs and source URIs is replaced by `basePath`.
  static Result<AssetDefinition> parseAssetDefinitionFromJSON(const nlohmann::json& entry,
                                                              const std::string& basePath);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The engine's document typeface source (documentTypefacesSourceId), or
// null when the registry has none.
LocalAssetSource* documentTypefaceSource(AssetRegistry& assets);

// Whether one stored asset matches a query: groups, then tags, then the
// query words, then the filter. The group sets and the words are built once
// per query by the caller (the words are the "\w+" runs of the query text).
bool assetMatchesQuery(const AssetDefinition& asset, const FindAssetsQuery& query,
                       const std::unordered_set<std::string>& groups,
                       const std::unordered_set<std::string>& excludedGroups, const std::vector<std::string>& words);

// A payload object: "color", "typeface", "transformPreset" and "sourceSet"
// when present, "{{base_url}}" in font and source URIs replaced by the base
// path. Wrong JSON types raise the library's exception.
Result<AssetPayload> parseAssetPayload(const nlohmann::json& payload, const std::string& basePath);
// The sub-readers of a document entry's payload.
Result<AssetColor> parseAssetColor(const nlohmann::json& value);
Result<Typeface> parseTypeface(const nlohmann::json& value);
Result<Font> parseFont(const nlohmann::json& value);
Result<AssetTransformPreset> parseAssetTransformPreset(const nlohmann::json& value);

// A meta number as text: printf's "%f" of it, six decimals ("1920.000000").
std::string sixDecimals(double number);

// Replaces "{{base_url}}" by the base path; a base path ending in "/" also
// swallows the "/" that follows the placeholder.
std::string replaceBaseUrl(const std::string& text, const std::string& basePath);

// The base path of a document fetched from `uri`: the folder above the one
// holding the document, with its trailing "/"; none when the text has no
// "/" before its last one (a leading "/" alone gives "/").
std::optional<std::string> documentBasePath(const std::string& uri);

}  // namespace qor::assets
