/*
 * Turns signals from the registries, the template variables and the resource loads into marks on
 * text blocks. Where a signal calls for an update, its record function picks the blocks concerned
 * and ends in noteBlock, which sets the mark in due_ and passes the block to the walk and
 * post-layout trackers; recordPostLayoutInput leaves the mark alone and tells only the post-layout
 * tracker. Until connect has run, and again after disconnect, nothing is recorded and each block
 * asked about counts as due.
 */
#include "engine/designblocks/systems/text_change_tracker.h"

#include <algorithm>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/resource_registry.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_variables.h"

namespace qor::designblocks {

namespace {

using Tracker = TextChangeTracker;

// Construct and update of T call `Record`.
template <typename T, auto Record>
void onChange(ecs::Registry& registry, Tracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<Record>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<Record>(tracker));
}

// Construct and destroy of T call `Record`.
template <typename T, auto Record>
void onPresence(ecs::Registry& registry, Tracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<Record>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connect<Record>(tracker));
}

}  // namespace

TextChangeTracker::~TextChangeTracker() { disconnect(); }

void TextChangeTracker::connect(core::ServiceRegistry& services) {
  auto& scene = services.get<SceneEntitiesService>().registry;
  if (scene_ == &scene) {
    noteRemovedVariables();
    return;
  }
  // Marks and kept props are keyed by entities of the earlier registry, which mean nothing in the
  // new one.
  disconnect();
  scene_ = &scene;
  // Kept before the props signals are connected, so that the first update of an existing scene has
  // props to compare with and a write of its page size alone notes no text.
  sceneProps_.keepEvery(scene);
  entities_ = &services.get<SceneEntitiesService>();
  walk_ = services.getService<DesignBlocksWalkTracker>();
  postLayout_ = services.getService<PostLayoutChangeTracker>();
  onChange<Text, &Tracker::recordUpdateInput>(scene, *this, connections_);
  onChange<types::FillColor, &Tracker::recordUpdateInput>(scene, *this, connections_);
  onChange<Fill, &Tracker::recordUpdateInput>(scene, *this, connections_);
  onChange<types::BackgroundColor, &Tracker::recordUpdateInput>(scene, *this, connections_);
  connections_.emplace_back(scene.onDestroy<types::BackgroundColor>().connect<&Tracker::recordUpdateInput>(*this));
  onPresence<editor::TextIsBeingEditedTag, &Tracker::recordUpdateInput>(scene, *this, connections_);
  connections_.emplace_back(
      scene.onConstruct<NeedsLegacyFontAssetLookupTag>().connect<&Tracker::recordUpdateInput>(*this));
  onChange<SolidColor, &Tracker::recordFillColor>(scene, *this, connections_);
  onChange<ResolvedTextData, &Tracker::recordPostLayoutInput>(scene, *this, connections_);
  onChange<layout::Size, &Tracker::recordPostLayoutInput>(scene, *this, connections_);
  onChange<scene::SceneRef, &Tracker::recordUpdateInput>(scene, *this, connections_);
  connections_.emplace_back(scene.onDestroy<scene::SceneRef>().connect<&Tracker::recordUpdateInput>(*this));
  connections_.emplace_back(scene.onConstruct<SceneProps>().connect<&Tracker::recordScenePropsMade>(*this));
  connections_.emplace_back(scene.onUpdate<SceneProps>().connect<&Tracker::recordSceneProps>(*this));
  connections_.emplace_back(scene.onDestroy<SceneProps>().connect<&Tracker::forgetSceneProps>(*this));
  onChange<Camera, &Tracker::recordCamera>(scene, *this, connections_);
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    onChange<settings::QORSettings, &Tracker::recordAll>(main->registry, *this, connections_);
  }
  variables_ = services.getService<templates::TemplateStringsService>();
  if (variables_ != nullptr) {
    connections_.emplace_back(ecs::Sink{variables_->onVariableChanged}.connect<&Tracker::recordVariable>(*this));
    // Removals made before this point are covered by noteAllTexts below, so the present count is
    // where the comparison starts.
    removalsSeen_ = variables_->removals();
  }
  if (auto* resources = services.getService<resource::ResourceRegistry>()) {
    connections_.emplace_back(ecs::Sink{resources->resourceFinished}.connect<&Tracker::recordFinished>(*this));
  }
  // Everything before the connection is unknown.
  noteAllTexts();
}

void TextChangeTracker::disconnect() {
  // Released first, so that no signal arrives while the pointers below are being cleared.
  connections_.clear();
  sceneProps_.clear();
  due_.clear();
  scene_ = nullptr;
  entities_ = nullptr;
  walk_ = nullptr;
  postLayout_ = nullptr;
  variables_ = nullptr;
}

void TextChangeTracker::recordScenePropsMade(ecs::Registry& registry, ecs::Entity scene) {
  sceneProps_.keep(registry, scene);
  noteAllTexts();
}

void TextChangeTracker::recordSceneProps(ecs::Registry& registry, ecs::Entity scene) {
  // The call also replaces the kept props, so it has to run for each update signal; skipping one
  // would compare the next write with outdated props.
  if (sceneProps_.changedForPages(registry, scene)) noteAllTexts();
}

void TextChangeTracker::forgetSceneProps(ecs::Registry& /*registry*/, ecs::Entity scene) { sceneProps_.forget(scene); }

// The whole entity is compared, not only its index: a mark left by a destroyed block does not
// count for a later block that reuses the index under another entity value. Taking the mark
// empties the slot, so a second call gives false until the block is noted again.
bool TextChangeTracker::takeUpdateDue(ecs::Entity block) {
  if (scene_ == nullptr) return true;
  const std::uint32_t index = ecs::entityIndex(block);
  if (index >= due_.size() || due_[index] != block) return false;
  due_[index] = ecs::nullEntity;
  return true;
}

// The same test without emptying the slot, so asking here does not use up the update.
bool TextChangeTracker::updateDue(ecs::Entity block) const {
  if (scene_ == nullptr) return true;
  const std::uint32_t index = ecs::entityIndex(block);
  return index < due_.size() && due_[index] == block;
}

void TextChangeTracker::noteBlock(ecs::Entity block) {
  // Signals for fills, sizes or scene references can come from entities that are not texts; they
  // are dropped here, so callers need not check.
  if (scene_ == nullptr || !scene_->valid(block) || !scene_->allOf<Text>(block)) return;
  const std::uint32_t index = ecs::entityIndex(block);
  // At least doubles, so that rising indices do not resize on each note: with 8 slots, index 8
  // gives max(9, 16) = 16 slots and index 40 gives max(41, 16) = 41. New slots hold the null
  // entity and so are not due.
  if (index >= due_.size()) due_.resize(std::max<std::size_t>(index + 1, due_.size() * 2), ecs::nullEntity);
  due_[index] = block;
  if (walk_ != nullptr) walk_->requestUpdate(block);
  if (postLayout_ != nullptr) postLayout_->note(block);
}

void TextChangeTracker::noteAllTexts() {
  if (scene_ == nullptr) return;
  const auto* texts = scene_->findStorage<Text>();
  if (texts == nullptr) return;
  for (const ecs::Entity block : *texts) noteBlock(block);
}

void TextChangeTracker::recordCamera(ecs::Registry& registry, ecs::Entity /*camera*/) {
  if (scene_ == nullptr || entities_ == nullptr) return;
  const auto* texts = registry.findStorage<LaidOutText>();
  if (texts == nullptr) return;
  for (const ecs::Entity block : *texts) {
    // Any difference from the width stored with the last layout counts, without tolerance. A
    // camera change that leaves a text's minimum width as it was costs that text only the
    // comparison.
    if (registry.get<LaidOutText>(block).minimumWidth != minimumTextWidth(*entities_, block)) noteBlock(block);
  }
}

void TextChangeTracker::recordUpdateInput(ecs::Registry& /*registry*/, ecs::Entity entity) { noteBlock(entity); }

void TextChangeTracker::recordPostLayoutInput(ecs::Registry& registry, ecs::Entity entity) {
  // The update itself writes ResolvedTextData, so setting the update mark here would make each
  // update ask for another.
  if (postLayout_ != nullptr && registry.allOf<Text>(entity)) postLayout_->note(entity);
}

void TextChangeTracker::recordFillColor(ecs::Registry& registry, ecs::Entity fill) {
  const auto* served = std::as_const(registry).tryGet<RenderBlockConnections>(fill);
  if (served == nullptr) return;
  // The fill may also serve blocks that are not texts; noteBlock passes over those.
  for (const ecs::Entity owner : served->connections) noteBlock(owner);
}

void TextChangeTracker::noteRemovedVariables() {
  if (variables_ == nullptr || variables_->removals() == removalsSeen_) return;
  // Stored before noting, so several removals lead to one round: with 3 seen and 5 now, the texts
  // are noted once and 5 is kept.
  removalsSeen_ = variables_->removals();
  recordVariable({});
}

void TextChangeTracker::recordVariable(const std::string& /*name*/) {
  if (scene_ == nullptr) return;
  const auto* texts = scene_->findStorage<Text>();
  if (texts == nullptr) return;
  for (const ecs::Entity block : *texts) {
    // The name is not matched, so a text that refers only to other variables is noted too; that
    // costs spare work but misses no text.
    if (templates::containsVariableReference(scene_->get<Text>(block).text)) noteBlock(block);
  }
}

}  // namespace qor::designblocks
