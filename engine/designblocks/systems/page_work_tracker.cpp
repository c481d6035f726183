#include "engine/designblocks/systems/page_work_tracker.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/decorations/page_world_scale.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/resource_registry.h"
#include "engine/text/template_strings_service.h"

namespace qor::designblocks {

namespace {

using WorkTracker = PageWorkTracker;

// The page a block of the tree belongs to: itself, the page its reference
// names, or the first page among its parents; null for none.
ecs::Entity pageOfBlock(const ecs::Registry& reg, ecs::Entity block) {
  ecs::Entity at = block;
  for (std::size_t steps = reg.alive() + 1; steps > 0 && reg.valid(at); --steps) {
    if (reg.allOf<PageTag>(at)) return at;
    if (const auto* ref = std::as_const(reg).tryGet<PageRef>(at); ref != nullptr && reg.valid(ref->value) &&
                                                   reg.allOf<PageTag>(ref->value)) {
      return ref->value;
    }
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(at);
    if (parent == nullptr) break;
    at = parent->value;
  }
  return ecs::nullEntity;
}

// A block the page's update generated: the update writes it and reads
// nothing of it (a kept block that went is found by its generator's walk).
bool generatedByWork(const ecs::Registry& reg, ecs::Entity block) {
  return reg.valid(block) && reg.allOf<GeneratedDesignBlockTag>(block);
}

// The frame or world transform of `block`, T, made or replaced: connected
// to the construct and update signals of T, the destroy signal to
// recordBlock.
template <typename T, auto Candidate>
void listenToLayoutOutput(ecs::Registry& registry, WorkTracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  constexpr auto run = &ecs::eachOfRun<Candidate, WorkTracker>;
  constexpr auto gone = &ecs::eachOfRun<&WorkTracker::recordBlock, WorkTracker>;
  out.emplace_back(registry.onConstruct<T>().template connectWithRun<Candidate, run>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connectWithRun<Candidate, run>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connectWithRun<&WorkTracker::recordBlock, gone>(tracker));
}

// A list of children made empty (as the walk gives one to every block it
// reaches) changes no tree: the construct signal goes to recordMadeList.
void listenToChildLists(ecs::Registry& registry, WorkTracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  constexpr auto made = &ecs::eachOfRun<&WorkTracker::recordMadeList, WorkTracker>;
  constexpr auto changed = &ecs::eachOfRun<&WorkTracker::recordBlock, WorkTracker>;
  out.emplace_back(registry.onConstruct<scene::Children>().connectWithRun<&WorkTracker::recordMadeList, made>(tracker));
  out.emplace_back(registry.onUpdate<scene::Children>().connectWithRun<&WorkTracker::recordBlock, changed>(tracker));
  out.emplace_back(registry.onDestroy<scene::Children>().connectWithRun<&WorkTracker::recordBlock, changed>(tracker));
}

// A block whose changes every page reads: the scene and the stacks that
// number and place the pages, and the camera whose zoom sizes the titles.
bool readByEveryPageWork(const ecs::Registry& reg, ecs::Entity block) {
  return reg.valid(block) && reg.anyOf<scene::SceneTag, Stack, Camera>(block);
}

}  // namespace

PageWorkTracker::~PageWorkTracker() { disconnect(); }

void PageWorkTracker::connect(core::ServiceRegistry& services) {
  auto& scene = services.get<SceneEntitiesService>().registry;
  auto* variables = services.getService<templates::TemplateStringsService>();
  if (scene_ == &scene) {
    if (variables != nullptr && variables->removals() != removalsSeen_) {
      removalsSeen_ = variables->removals();
      recordVariable({});
    }
    return;
  }
  disconnect();
  scene_ = &scene;
  sceneProps_.keepEvery(scene);
  walk_ = services.getService<DesignBlocksWalkTracker>();
  postLayout_ = services.getService<PostLayoutChangeTracker>();
  // What a page's update and post-layout read of the page, its blocks and
  // the blocks it generates.
  ecs::listenToChanges<Page, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<PageTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<PageRef, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<PageSortIndex, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<PageTitleEditing, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<NeedsFreeLayoutAutoPositionTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<MarginFillTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<TitleTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<SolidColorFillProps, &WorkTracker::recordBlock>(scene, *this, connections_);
  listenToLayoutOutput<DesignBlockFrame, &WorkTracker::recordFrame>(scene, *this, connections_);
  ecs::listenToChanges<DesignBlockShape, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<DesignBlockType, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<CommonDesignBlockProps, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<GeneratedBlocks, &WorkTracker::recordGeneratorList>(scene, *this, connections_);
  ecs::listenToChanges<GeneratedDesignBlockTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<RenderBlockConnections, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<Fill, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<Text, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<types::ContentFillMode, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<selection::SelectedTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<scene::Parent, &WorkTracker::recordBlock>(scene, *this, connections_);
  listenToChildLists(scene, *this, connections_);
  ecs::listenToChanges<scene::SceneRef, &WorkTracker::recordBlock>(scene, *this, connections_);
  listenToLayoutOutput<scene::LocalToWorld, &WorkTracker::recordWorld>(scene, *this, connections_);
  // What the world scale is composed of before the first layout.
  ecs::listenToChanges<scene::EulerRotation, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<scene::Scale, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<layout::Size, &WorkTracker::recordPlacement>(scene, *this, connections_);
  ecs::listenToChanges<layout::Position, &WorkTracker::recordPlacement>(scene, *this, connections_);
  ecs::listenToChanges<layout::Margin, &WorkTracker::recordPlacement>(scene, *this, connections_);
  // What a page's duration is computed from.
  ecs::listenToChanges<Duration, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<TimeOffset, &WorkTracker::recordBlock>(scene, *this, connections_);
  ecs::listenToChanges<PageDurationSourceTag, &WorkTracker::recordBlock>(scene, *this, connections_);
  // What every page reads.
  connections_.emplace_back(scene.onConstruct<SceneProps>().connect<&WorkTracker::recordScenePropsMade>(*this));
  connections_.emplace_back(scene.onUpdate<SceneProps>().connect<&WorkTracker::recordSceneProps>(*this));
  connections_.emplace_back(scene.onDestroy<SceneProps>().connect<&WorkTracker::recordScenePropsGone>(*this));
  ecs::listenToChanges<Stack, &WorkTracker::recordAll>(scene, *this, connections_);
  ecs::listenToChanges<Camera, &WorkTracker::recordAll>(scene, *this, connections_);
  ecs::listenToChanges<scene::SceneTag, &WorkTracker::recordAll>(scene, *this, connections_);
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    ecs::listenToChanges<settings::QORSettings, &WorkTracker::recordAll>(main->registry, *this, connections_);
    ecs::listenToChanges<EngineState, &WorkTracker::recordAll>(main->registry, *this, connections_);
  }
  if (variables != nullptr) {
    connections_.emplace_back(ecs::Sink{variables->onVariableChanged}.connect<&WorkTracker::recordVariable>(*this));
    removalsSeen_ = variables->removals();
  }
  if (auto* resources = services.getService<resource::ResourceRegistry>()) {
    connections_.emplace_back(ecs::Sink{resources->resourceFinished}.connect<&WorkTracker::recordVariable>(*this));
  }
}

void PageWorkTracker::disconnect() {
  connections_.clear();
  sceneProps_.clear();
  stamps_.clear();
  scene_ = nullptr;
  walk_ = nullptr;
  postLayout_ = nullptr;
  ++changes_;
  allChanged_ = changes_;
}

bool PageWorkTracker::upToDate(ecs::Entity page, PassWork work) const {
  if (scene_ == nullptr) return false;
  const std::uint32_t index = ecs::entityIndex(page);
  if (index >= stamps_.size() || stamps_[index].page != page) return false;
  const std::uint64_t done = stamps_[index].done[static_cast<std::size_t>(work)];
  return done != 0 && done >= stamps_[index].changed && done >= allChanged_;
}

void PageWorkTracker::done(ecs::Entity page, PassWork work) {
  if (scene_ == nullptr) return;
  Stamp& stamp = stampOf(page);
  stamp.done[static_cast<std::size_t>(work)] = changes_;
  stamp.asked = false;
  lastDone_ = changes_;
  ++doneCounts_[static_cast<std::size_t>(work)];
  // What the post-layout wrote of the page and its blocks (a title's turn
  // or font size, a margin's hole) asks for no post-layout of its own.
  if (work == PassWork::postLayout && postLayout_ != nullptr) postLayout_->forget(page);
}

void PageWorkTracker::readsOfLayout(ecs::Entity page, bool frame, std::optional<float> worldScale) {
  if (scene_ == nullptr) return;
  Stamp& stamp = stampOf(page);
  stamp.readsFrame = frame;
  stamp.worldScale = worldScale;
}

PageWorkTracker::Stamp& PageWorkTracker::stampOf(ecs::Entity page) {
  const std::uint32_t index = ecs::entityIndex(page);
  if (index >= stamps_.size()) stamps_.resize(std::max<std::size_t>(index + 1, stamps_.size() * 2));
  Stamp& stamp = stamps_[index];
  if (stamp.page != page) stamp = Stamp{page, changes_};
  return stamp;
}

const PageWorkTracker::Stamp* PageWorkTracker::findStamp(ecs::Entity page) const {
  const std::uint32_t index = ecs::entityIndex(page);
  return index < stamps_.size() && stamps_[index].page == page ? &stamps_[index] : nullptr;
}

void PageWorkTracker::markPage(ecs::Entity page, bool update) {
  if (!update) {
    if (postLayout_ != nullptr) postLayout_->note(page);
    return;
  }
  Stamp& stamp = stampOf(page);
  // A page asked for since its work was last done (a load, a build, the
  // page's own work writing what it makes) is asked for once.
  if (stamp.asked) return;
  ++changes_;
  stamp.changed = changes_;
  stamp.asked = true;
  ask(page);
}

void PageWorkTracker::ask(ecs::Entity page) {
  if (walk_ != nullptr) walk_->requestUpdate(page);
  if (postLayout_ != nullptr) postLayout_->note(page);
}

void PageWorkTracker::recordBlock(ecs::Registry& registry, ecs::Entity block) {
  if (const ecs::Entity page = pageOfBlock(registry, block); page != ecs::nullEntity) {
    markPage(page, block == page || !generatedByWork(registry, block));
    return;
  }
  // A fill or shape block: the pages of the blocks it serves.
  if (const auto* served = std::as_const(registry).tryGet<RenderBlockConnections>(block)) {
    const bool generated = generatedByWork(registry, block);
    for (const ecs::Entity owner : served->connections) {
      if (registry.valid(owner) && owner != block) {
        if (const ecs::Entity page = pageOfBlock(registry, owner); page != ecs::nullEntity) {
          markPage(page, owner == page || !(generated || generatedByWork(registry, owner)));
        }
      }
    }
  }
  if (readByEveryPageWork(registry, block)) recordAll(registry, block);
}

void PageWorkTracker::recordPlacement(ecs::Registry& registry, ecs::Entity block) {
  const ecs::Entity page = pageOfBlock(registry, block);
  if (page == ecs::nullEntity) {
    recordBlock(registry, block);
    return;
  }
  // The update reads where the page itself is placed and how large it is;
  // the places of its blocks (those the layout gives the blocks placed
  // nowhere, say) count for their frames.
  markPage(page, page == block);
}

void PageWorkTracker::recordMadeList(ecs::Registry& registry, ecs::Entity block) {
  if (const auto* children = std::as_const(registry).tryGet<scene::Children>(block); children != nullptr && children->value.empty()) {
    return;
  }
  recordBlock(registry, block);
}

void PageWorkTracker::recordGeneratorList(ecs::Registry& registry, ecs::Entity block) {
  // The page's own list tells its update what it generated last; the
  // lists of its blocks concern neither of its works.
  if (registry.valid(block) && registry.allOf<PageTag>(block)) markPage(block);
}

template <typename ReadByUpdate>
void PageWorkTracker::recordLaidOut(ecs::Registry& registry, ecs::Entity block, ReadByUpdate readByUpdate) {
  const ecs::Entity page = pageOfBlock(registry, block);
  if (page == ecs::nullEntity) {
    // Where the layout puts a scene, a stack or a camera counts for the
    // pages through their own frames and transforms, which it writes too
    // (their rotations and scales count for every page themselves).
    if (!readByEveryPageWork(registry, block)) recordBlock(registry, block);
    return;
  }
  if (page != block) {
    markPage(page, registry.allOf<PageTitleEditing>(block));
    return;
  }
  const Stamp* stamp = findStamp(page);
  markPage(page, stamp == nullptr || readByUpdate(*stamp));
}

void PageWorkTracker::recordFrame(ecs::Registry& registry, ecs::Entity block) {
  recordLaidOut(registry, block, [](const Stamp& stamp) { return stamp.readsFrame; });
}

void PageWorkTracker::recordWorld(ecs::Registry& registry, ecs::Entity block) {
  recordLaidOut(registry, block, [&](const Stamp& stamp) {
    return stamp.worldScale.has_value() && *stamp.worldScale != pageWorldScale(registry, block);
  });
}

void PageWorkTracker::recordAll(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) { recordVariable({}); }

void PageWorkTracker::recordScenePropsMade(ecs::Registry& registry, ecs::Entity scene) {
  sceneProps_.keep(registry, scene);
  recordAll(registry, scene);
}

void PageWorkTracker::recordSceneProps(ecs::Registry& registry, ecs::Entity scene) {
  if (sceneProps_.changedForPages(registry, scene)) recordAll(registry, scene);
}

void PageWorkTracker::recordScenePropsGone(ecs::Registry& registry, ecs::Entity scene) {
  sceneProps_.forget(scene);
  recordAll(registry, scene);
}

void PageWorkTracker::recordVariable(const std::string& /*name*/) {
  // Every page is asked for once until some page's work is done again.
  const bool askedAlready = allChanged_ > lastDone_;
  ++changes_;
  allChanged_ = changes_;
  if (scene_ == nullptr || askedAlready) return;
  if (const auto* pages = std::as_const(*scene_).findStorage<PageTag>()) {
    for (const ecs::Entity page : *pages) ask(page);
  }
}

}  // namespace qor::designblocks
