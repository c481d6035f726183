/*
 * Looks a source up in the AssetRegistry by id, answers with an error when there is none, and
 * otherwise hands the work to the source's own virtual method. Additions and removals first ask
 * the source for permission, then wrap the caller's callback so that a success is published on
 * contentsChangedSignal before the caller hears of it. Applying to a block wraps the callback too,
 * to detach earlier Ken Burns animations. A wrapped callback may run after the operation has
 * returned, so the registry or scene it refers to must outlive the answer.
 */
#include "engine/assets/asset_source_operations.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/block_animation_records.h"

namespace qor::assets {

namespace {

// The block's in and out animations that are Ken Burns animations (null
// where there is none).
std::pair<ecs::Entity, ecs::Entity> kenBurnsAnimations(const SceneEntitiesService& scene, ecs::Entity block) {
  const auto& registry = scene.registry;
  // The block id comes straight from the caller, so it is checked before any component is read.
  if (!registry.valid(block)) return {ecs::nullEntity, ecs::nullEntity};
  const auto* animations = registry.tryGet<animation::BlockAnimations>(block);
  if (animations == nullptr) return {ecs::nullEntity, ecs::nullEntity};
  // An entity that is no longer valid, or an animation of another kind, counts as none, so the
  // caller only ever compares against live Ken Burns animations.
  const auto kenBurns = [&registry](ecs::Entity animation) {
    return registry.valid(animation) && registry.allOf<designblocks::KenBurnsAnimation>(animation) ? animation
                                                                                                  : ecs::nullEntity;
  };
  return {kenBurns(animations->in), kenBurns(animations->out)};
}

// New content for a block ends the Ken Burns travel over the old one: the in
// and out animations of that kind that the block had before are detached
// (not destroyed); a loop, and a Ken Burns animation the application itself
// made, stay.
void detachKenBurnsAnimations(SceneEntitiesService& scene, ecs::Entity block,
                              std::pair<ecs::Entity, ecs::Entity> before) {
  auto& registry = scene.registry;
  // The source has run since the animations were noted and may have destroyed the block or taken
  // its animations away.
  if (!registry.valid(block) || !registry.allOf<animation::BlockAnimations>(block)) return;
  registry.patch<animation::BlockAnimations>(block, [&](animation::BlockAnimations& animations) {
    // A slot is cleared only while it still holds the animation noted before. If `in` was entity 7
    // and is still 7, it becomes null; if the source put entity 9 there, 9 stays.
    if (before.first != ecs::nullEntity && animations.in == before.first) animations.in = ecs::nullEntity;
    if (before.second != ecs::nullEntity && animations.out == before.second) animations.out = ecs::nullEntity;
  });
}

// Built as a plain Error so that one helper serves every Result type returned or passed to a
// callback here.
Error sourceNotExists(const std::string& sourceId) {
  return makeError(ErrorId::ASSET_SOURCE_NOT_EXISTS, {{"sourceId", sourceId}});
}

}  // namespace

std::vector<std::string> listAssetSources(const AssetRegistry& registry) {
  std::vector<std::string> ids;
  for (const std::string& id : registry.ids()) {
    if (id != documentTypefacesSourceId) ids.push_back(id);
  }
  // The registry hands its ids out in registration order, so the copy is sorted here and the
  // registry's own order stays as it is.
  std::sort(ids.begin(), ids.end());
  return ids;
}

Result<void> removeAssetSource(AssetRegistry& registry, const std::string& sourceId) {
  // This check has to come before registry.remove, which ends the process for an id that is not
  // registered.
  if (!registry.contains(sourceId)) return sourceNotExists(sourceId);
  if (sourceId == documentTypefacesSourceId) {
    return makeError(ErrorId::ASSET_SOURCE_NOT_REMOVABLE, {{"sourceId", sourceId}});
  }
  registry.remove(sourceId);
  return {};
}

void findAssetSourceAssets(AssetRegistry& registry, const SceneEntitiesService& scene, const std::string& sourceId,
                           const FindAssetsQuery& query, const FindAssetsCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  source->findAssets(scene, query, callback);
}

void fetchAssetSourceAsset(AssetRegistry& registry, const SceneEntitiesService& scene, const std::string& sourceId,
                           const std::string& assetId, const FetchAssetQuery& query,
                           const FetchAssetCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  // The optional always holds a value here, even when the query's locale is an empty text.
  source->fetchAsset(scene, assetId, std::optional<std::string>(query.locale), callback);
}

void getAssetSourceGroups(AssetRegistry& registry, const std::string& sourceId, const GetGroupsCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  source->getGroups(callback);
}

Result<std::vector<std::string>> getAssetSourceSupportedMimeTypes(AssetRegistry& registry,
                                                                  const std::string& sourceId) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return sourceNotExists(sourceId);
  return source->getSupportedMimeTypes();
}

Result<AssetResultCredits> getAssetSourceCredits(AssetRegistry& registry, const std::string& sourceId) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return sourceNotExists(sourceId);
  return source->getCredits();
}

Result<AssetResultLicense> getAssetSourceLicense(AssetRegistry& registry, const std::string& sourceId) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return sourceNotExists(sourceId);
  return source->getLicense();
}

namespace {

// Announces the change when the source reports success, then answers.
ChangeAssetCallback announcingOnSuccess(AssetRegistry& registry, const std::string& sourceId,
                                        const ChangeAssetCallback& callback) {
  // The id and the callback are captured by value because a host source may answer long after the
  // caller's arguments are gone. The registry is held by pointer and must still exist at that
  // time.
  return [registry = &registry, sourceId, callback](const Result<void>& result) {
    // The source may answer after it was removed; only a registered source
    // is announced.
    if (result.hasValue() && registry->contains(sourceId)) registry->notifySourceUpdated(sourceId);
    callback(result);
  };
}

}  // namespace

void addAssetToSource(AssetRegistry& registry, const std::string& sourceId, const AssetDefinition& asset,
                      const ChangeAssetCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  // A refusal here never reaches the source and announces nothing.
  if (!source->canAddAsset()) {
    return callback(makeError(ErrorId::ASSET_SOURCE_CANNOT_ADD_ASSETS, {{"sourceId", sourceId}}));
  }
  source->addAssetThen(asset, announcingOnSuccess(registry, sourceId, callback));
}

void removeAssetFromSource(AssetRegistry& registry, const std::string& sourceId, const std::string& assetId,
                           const ChangeAssetCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  if (!source->canRemoveAsset()) {
    return callback(makeError(ErrorId::ASSET_SOURCE_CANNOT_REMOVE_ASSETS, {{"sourceId", sourceId}}));
  }
  // The id is looked up again when the answer arrives, so a removal that fails, or one whose
  // source has left the registry, still reaches the callback but is not announced.
  source->removeAssetThen(assetId, announcingOnSuccess(registry, sourceId, callback));
}

Result<void> announceAssetSourceContentsChanged(AssetRegistry& registry, const std::string& sourceId) {
  // The registry publishes any id it is given, registered or not, so unknown ids have to be
  // stopped here.
  if (!registry.contains(sourceId)) return makeError(ErrorId::ASSET_SOURCE_UNKNOWN, {{"sourceId", sourceId}});
  registry.notifySourceUpdated(sourceId);
  return {};
}

void applyAssetSourceAsset(AssetRegistry& registry, SceneEntitiesService& scene, const std::string& sourceId,
                           const FindAssetResult& asset, const ApplyAssetCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  source->applyAsset(scene, asset, callback);
}

void applyAssetSourceAssetToBlock(AssetRegistry& registry, SceneEntitiesService& scene,
                                  const std::string& sourceId, const FindAssetResult& asset, Block block,
                                  const ApplyAssetToBlockCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  const auto entity = static_cast<ecs::Entity>(block);
  // Taken before the source runs: an engine source answers inside applyAssetToBlock, and a later
  // look could take an animation made by this very apply for an old one.
  const auto before = kenBurnsAnimations(scene, entity);
  // On failure the block keeps its animations. On success they are detached before the caller's
  // callback, which therefore sees the block in its final state. The scene is captured by
  // reference and must outlive the answer.
  source->applyAssetToBlock(scene, asset, block, [&scene, entity, before, callback](const Result<void>& result) {
    if (result.hasValue()) detachKenBurnsAnimations(scene, entity, before);
    callback(result);
  });
}

void applyAssetSourceProperty(AssetRegistry& registry, SceneEntitiesService& scene, const std::string& sourceId,
                              const FindAssetResult& asset, const AssetProperty& property,
                              const ApplyPropertyCallback& callback) {
  IAssetSource* source = registry.find(sourceId);
  if (source == nullptr) return callback(sourceNotExists(sourceId));
  // An engine source that does not override applyProperty answers with
  // ASSET_SOURCE_NO_PROPERTY_MOD through this callback.
  source->applyProperty(scene, asset, property, callback);
}

}  // namespace qor::assets
