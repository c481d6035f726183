#include "engine/assetapply/animations_source.h"

#include <cmath>
#include <unordered_set>

#include "engine/assetapply/animation_asset_application.h"
#include "engine/assetapply/animation_presets.h"
#include "engine/assetapply/animation_property_application.h"
#include "engine/assetapply/application_undo_step.h"
#include "engine/assets/asset_page.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/entities/entities_service.h"
#include "engine/events/event_subscription_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/operations/block_selection.h"
#include "engine/utils/string_utils.h"

namespace qor::assetapply {

namespace {

// The presets are the same for every engine: made once per process, only
// read, and never destroyed (an engine on another thread may still read them
// while the process ends).
const std::vector<assets::AssetDefinition>& sharedPresetDefinitions() {
  static const auto* const definitions = new std::vector<assets::AssetDefinition>(animationPresetDefinitions());
  return *definitions;
}

}  // namespace

struct AnimationsAssetSource::State {
  explicit State(core::ServiceRegistry& registry)
      : services(registry), definitions(sharedPresetDefinitions()), easingNames(presetEasingNames()) {}

  core::ServiceRegistry& services;
  const std::vector<assets::AssetDefinition>& definitions;
  std::vector<assets::AssetDefinition> availableDefinitions;
  std::vector<std::string> easingNames;
  ecs::Entity selectedBlock = ecs::nullEntity;
  ecs::Entity slots[3] = {ecs::nullEntity, ecs::nullEntity, ecs::nullEntity};  // in, loop, out
  std::optional<events::Subscription> blockSubscription;
  std::optional<events::Subscription> slotSubscriptions[3];
  double blockDuration = 0.0;
  assets::ActiveAssets activeAssets;
};

namespace {

using State = AnimationsAssetSource::State;

bool isTextPreset(std::string_view type) {
  return type == "merge_text" || type == "spread_text" || type == "typewriter_text" || type == "block_swipe_text";
}

// Whether the preset of type `type` fits the block (null: nothing selected).
bool presetFits(const entities::SceneEntitiesService& scene, ecs::Entity block, std::string_view type) {
  const bool valid = scene.registry.valid(block);
  if (valid && scene.registry.allOf<designblocks::Text>(block)) {
    if (type == "crop_zoom" || type == "ken_burns") return false;
  } else if (isTextPreset(type)) {
    return false;
  }
  return !(type == "ken_burns" && valid && !designblocks::DesignBlockUtils::isCroppable(scene, block));
}

void notifyUpdated(core::ServiceRegistry& services) {
  if (auto* registry = services.getService<assets::AssetRegistry>()) {
    registry->notifySourceUpdated(std::string(animationsSourceId));
  }
}

void updateState(const std::shared_ptr<State>& state);

// A callback that runs the update of a source that still exists.
events::BlockEventCallback updateOnEvents(const std::weak_ptr<State>& weak, bool alwaysNotify) {
  return [weak, alwaysNotify](const std::vector<events::EntityEvent>&) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    updateState(state);
    if (alwaysNotify) notifyUpdated(state->services);
  };
}

void resubscribe(const std::shared_ptr<State>& state, std::optional<events::Subscription>& slot, ecs::Entity block,
                 bool alwaysNotify) {
  auto& events = state->services.get<events::EventSubscriptionService>();
  if (slot) {
    (void)events.unsubscribe(*slot);
    slot.reset();
  }
  const auto& scene = state->services.get<entities::SceneEntitiesService>();
  if (scene.registry.valid(block)) slot = events.subscribe({block}, updateOnEvents(state, alwaysNotify));
}

// Follows the block's animation slots; true when one changed.
bool watchAnimations(const std::shared_ptr<State>& state, ecs::Entity block, std::string types[3]) {
  const auto& registry = state->services.get<entities::SceneEntitiesService>().registry;
  const auto* animations = registry.tryGet<animation::BlockAnimations>(block);
  if (animations == nullptr) return false;
  const ecs::Entity current[3] = {animations->in, animations->loop, animations->out};
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    if (current[i] != state->slots[i]) {
      changed = true;
      resubscribe(state, state->slotSubscriptions[i], current[i], true);
    }
    state->slots[i] = current[i];
    if (!registry.valid(current[i])) continue;
    if (const auto* type = registry.tryGet<designblocks::DesignBlockType>(current[i])) {
      types[i] = utils::substringAfterLast(type->key, '/');
    }
  }
  return changed;
}

void updateState(const std::shared_ptr<State>& state) {
  const auto& scene = state->services.get<entities::SceneEntitiesService>();
  state->activeAssets.clear();
  const std::vector<ecs::Entity> selected = operations::findAllSelected(state->services);
  const ecs::Entity block = selected.empty() ? ecs::nullEntity : selected.front();
  const bool valid = scene.registry.valid(block);
  state->availableDefinitions.clear();
  for (const auto& definition : state->definitions) {
    if (presetFits(scene, block, definition.meta.at("type"))) state->availableDefinitions.push_back(definition);
  }
  bool changed = false;
  if (block != state->selectedBlock) {
    changed = true;
    resubscribe(state, state->blockSubscription, block, false);
    state->selectedBlock = block;
  }
  if (valid) {
    if (const auto* duration = scene.registry.tryGet<designblocks::Duration>(block)) {
      if (!(duration->value == state->blockDuration)) changed = true;
      state->blockDuration = duration->value;
    }
  }
  std::string types[3] = {"none", "none", "none"};
  if (valid && watchAnimations(state, block, types)) changed = true;
  if (valid) {
    for (const auto& definition : state->definitions) {
      const std::string& group = definition.groups.front();
      const int slot = group == "in" ? 0 : group == "loop" ? 1 : 2;
      state->activeAssets[definition.id] = definition.meta.at("type") == types[slot];
    }
  }
  if (changed) notifyUpdated(state->services);
}

assets::FindAssetResult presetResult(const assets::AssetDefinition& definition, const std::string& locale,
                                     const assets::IAssetSource& source) {
  assets::FindAssetResult result;
  result.id = definition.id;
  result.groups = definition.groups;
  result.meta = definition.meta;
  result.payload = definition.payload;
  result.utm = definition.utm;
  result.locale = locale;
  result.sourceId = std::string(animationsSourceId);
  result.credits = assets::resolveCredits(definition, source);
  result.license = assets::resolveLicense(definition, source);
  if (auto label = definition.label.find(locale); label != definition.label.end()) result.label = label->second;
  if (auto tags = definition.tags.find(locale); tags != definition.tags.end()) result.tags = tags->second;
  return result;
}

}  // namespace

AnimationsAssetSource::AnimationsAssetSource(core::ServiceRegistry& services)
    : state_(std::make_shared<State>(services)) {
  std::weak_ptr<State> weak = state_;
  services.get<events::EventSubscriptionService>().subscribeToSelectionChange([weak] {
    if (const std::shared_ptr<State> state = weak.lock()) updateState(state);
  });
}

AnimationsAssetSource::~AnimationsAssetSource() = default;

void AnimationsAssetSource::update() { updateState(state_); }

void AnimationsAssetSource::findAssets(const assets::SceneEntitiesService& /*scene*/,
                                       const assets::FindAssetsQuery& query,
                                       const assets::FindAssetsCallback& callback) {
  update();
  const std::unordered_set<std::string> groups(query.groups.begin(), query.groups.end());
  const std::unordered_set<std::string> excluded(query.excludeGroups.begin(), query.excludeGroups.end());
  std::vector<std::string> words;
  if (auto matches = utils::findAllMatches(query.query, "\\w+"); matches.hasValue()) words = std::move(matches).value();
  assets::ActiveAssets active = state_->activeAssets;
  const auto ordered = assets::sortAssets(state_->availableDefinitions, query, active);
  if (ordered.empty()) return callback(makeError(ErrorId::BLOCK_ASSET_SOURCE_SORT_KEY_MISSING));
  callback(assets::pageOfMatches(
      ordered, query,
      [&](const assets::AssetDefinition& definition) {
        return assets::assetMatchesQuery(definition, query, groups, excluded, words);
      },
      [&](const assets::AssetDefinition& definition) {
        assets::FindAssetResult result = presetResult(definition, query.locale, *this);
        result.active = state_->activeAssets[definition.id];
        fillAnimationAssetProperties(result, state_->services, state_->selectedBlock, state_->easingNames);
        return result;
      }));
}

void AnimationsAssetSource::fetchAsset(const assets::SceneEntitiesService& /*scene*/, const std::string& assetId,
                                       const std::optional<std::string>& locale,
                                       const assets::FetchAssetCallback& callback) {
  for (const auto& definition : state_->availableDefinitions) {
    if (definition.id == assetId) {
      return callback(std::optional<assets::FindAssetResult>(
          presetResult(definition, locale.value_or(std::string()), *this)));
    }
  }
  callback(std::optional<assets::FindAssetResult>());
}

void AnimationsAssetSource::getGroups(const assets::GetGroupsCallback& callback) {
  callback(std::vector<std::string>{"in", "loop", "out"});
}

void AnimationsAssetSource::applyAsset(assets::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                                       const assets::ApplyAssetCallback& callback) {
  std::vector<ecs::Entity> targets;
  for (const ecs::Entity e : scene.registry.view<selection::SelectedTag>(ecs::exclude<designblocks::HiddenTag>)) {
    targets.push_back(e);
  }
  if (targets.empty()) return callback(makeError(ErrorId::ASSET_NO_SELECTION));
  ecs::Entity last = ecs::nullEntity;
  std::optional<Error> firstError;
  bool changed = false;
  for (const ecs::Entity target : targets) {
    Result<ecs::Entity> result = applyAnimationAssetToEntity(state_->services, scene, asset, target);
    if (result.hasValue()) {
      changed = true;
      last = result.value();
    } else if (!firstError) {
      firstError = result.error();
    }
  }
  if (changed) recordApplicationUndoStep(state_->services);
  if (firstError) return callback(*firstError);
  callback(ecs::toIntegral(last));
}

void AnimationsAssetSource::applyAssetToBlock(assets::SceneEntitiesService& scene,
                                              const assets::FindAssetResult& asset, assets::Block block,
                                              const assets::ApplyAssetToBlockCallback& callback) {
  const auto entity = static_cast<ecs::Entity>(block);
  if (!scene.registry.valid(entity)) return callback(makeError(ErrorId::BLOCK_NOT_VALID));
  Result<ecs::Entity> result = applyAnimationAssetToEntity(state_->services, scene, asset, entity);
  if (!result.hasValue()) return callback(result.error());
  recordApplicationUndoStep(state_->services);
  callback(Result<void>());
}

void AnimationsAssetSource::applyProperty(assets::SceneEntitiesService& /*scene*/,
                                          const assets::FindAssetResult& asset,
                                          const assets::AssetProperty& property,
                                          const assets::ApplyPropertyCallback& callback) {
  callback(applyAnimationProperty(state_->services, asset, property));
}

const std::vector<assets::AssetDefinition>& AnimationsAssetSource::getAssetDefinitions(
    const assets::SceneEntitiesService& /*scene*/) {
  return state_->definitions;
}

}  // namespace qor::assetapply
