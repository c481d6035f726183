/*
 * Looks up metadata of assets held in local sources, by exact id or by an older reference form,
 * and reads the engine clock. Both lookups share one search and differ only in how they compare
 * ids. They return a copy of the metadata, or nothing if no asset fits.
 */
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/entities/update_time_service.h"

namespace qor::designblocks {

bool legacyReferenceMatches(std::string_view reference, std::string_view assetId) {
  if (reference == assetId) return true;
  if (reference.size() < 8 || !reference.starts_with("//velmar")) return false;
  // The reference must be the id with two extra leading characters: one of 16 characters can match
  // only an id of 14, equal to it from index 2 on.
  return reference.size() == assetId.size() + 2 && reference.substr(2) == assetId;
}

namespace {

// An empty key list is satisfied by every asset, so findLegacyAssetById then goes by id alone.
bool hasKeys(const assets::AssetTextMap& meta, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (!meta.contains(key)) return false;
  }
  return true;
}

// The metadata of the first asset of the local sources, in registration
// order and their assets in order, that `matches` and has every key.
template <typename Matches>
std::optional<AssetMetadata> searchLocalSources(core::ServiceRegistry& services,
                                                std::initializer_list<std::string_view> keys, Matches&& matches) {
  auto* registry = services.getService<assets::AssetRegistry>();
  if (registry == nullptr) return std::nullopt;
  std::optional<AssetMetadata> found;
  registry->forEachInOrder([&](const std::string&, assets::IAssetSource& source) {
    // The callback has no way to end the iteration, so once an asset is found the remaining
    // sources are skipped here; this keeps the first match.
    if (found) return;
    const auto* local = dynamic_cast<const assets::LocalAssetSource*>(&source);
    if (local == nullptr) return;
    for (const auto& asset : local->getAssets()) {
      // An asset with the right id but a missing key does not end the search; a later one may
      // still qualify.
      if (matches(asset.id) && hasKeys(asset.meta, keys)) {
        found = asset.meta;
        return;
      }
    }
  });
  return found;
}

}  // namespace

std::optional<AssetMetadata> findLegacyAsset(core::ServiceRegistry& services, std::string_view reference,
                                             std::string_view requiredKey) {
  return searchLocalSources(services, {requiredKey},
                            [reference](const std::string& id) { return legacyReferenceMatches(reference, id); });
}

std::optional<AssetMetadata> findLegacyAssetById(core::ServiceRegistry& services, std::string_view assetId,
                                                 std::initializer_list<std::string_view> requiredKeys) {
  return searchLocalSources(services, requiredKeys, [assetId](const std::string& id) { return id == assetId; });
}

double elapsedEngineTime(core::ServiceRegistry& services) {
  const auto* clock = services.getService<transitions::UpdateTimeService>();
  // Without the time service the elapsed time is 0.0, which a caller cannot tell from a clock that
  // has just started.
  return clock ? clock->elapsedTime : 0.0;
}

}  // namespace qor::designblocks
