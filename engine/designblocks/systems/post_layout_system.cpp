#include "engine/designblocks/systems/post_layout_system.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/page_culling.h"
#include "engine/designblocks/systems/changed_pages.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

namespace {

PostLayoutScratch& scratchOf(entities::MainEntitiesService& main) {
  auto& storage = main.registry.storage<PostLayoutScratch>();
  if (storage.empty()) {
    const Entity carrier = main.registry.create();
    return main.registry.emplace<PostLayoutScratch>(carrier);
  }
  return main.registry.get<PostLayoutScratch>(storage.at(storage.size() - 1));
}

// Whether a block's post-layout fits its fill to content whose size may
// change without a signal (an image that finished loading).
bool fillFollowsContent(SceneEntitiesService& entities, Entity block) {
  const auto* mode = std::as_const(entities.registry).tryGet<types::ContentFillMode>(block);
  return mode != nullptr && *mode != types::ContentFillMode::Crop && DesignBlockUtils::isCroppable(entities, block);
}

// The type of a block: the one the per-frame block system keeps for it
// (dropped there when the block's type key changes or goes), else by its
// key; null for an entity without a key or with one that names no
// registered type. Saves a look-up by name for each block of a whole walk.
const IDesignBlock* typeOf(const ecs::Registry& reg, DesignBlocksRegistry& types, const DesignBlocksWalkTracker* kept,
                           Entity block) {
  if (kept != nullptr) {
    if (const IDesignBlock* type = kept->typeOf(block)) return type;
  }
  const auto* key = std::as_const(reg).tryGet<DesignBlockType>(block);
  return key != nullptr ? types.tryGet(key->key) : nullptr;
}

bool isMarked(const std::vector<Entity>& marks, Entity entity) {
  const std::uint32_t index = ecs::entityIndex(entity);
  return index < marks.size() && marks[index] == entity;
}

// Marks the changed blocks by entity index. A changed shape block changes
// the outline of the blocks it serves: they are marked and added too.
void markChanged(const ecs::Registry& reg, std::vector<Entity>& changed, std::vector<Entity>& marks) {
  const auto mark = [&marks](Entity entity) {
    const std::uint32_t index = ecs::entityIndex(entity);
    if (index >= marks.size()) marks.resize(std::max<std::size_t>(index + 1, marks.size() * 2), ecs::nullEntity);
    marks[index] = entity;
  };
  const std::size_t recorded = changed.size();
  for (std::size_t i = 0; i < recorded; ++i) {
    const Entity entity = changed[i];
    if (!reg.valid(entity)) continue;
    mark(entity);
    if (const auto* served = std::as_const(reg).tryGet<RenderBlockConnections>(entity)) {
      for (const Entity owner : served->connections) {
        if (!reg.valid(owner)) continue;
        mark(owner);
        changed.push_back(owner);
      }
    }
  }
}

// Whether the block is post-laid out in every pass, changed or not.
// GraphicProps marks exactly the blocks of the graphic type. A text block
// is post-laid out when its text tracker notes it, and in every pass while
// it is edited (its page's edges hold it). A page's decoration (a border, a
// margin fill) has the default post-layout, which fits a fill to content
// only: it is post-laid out when it changes, and in every pass when its
// fill follows content. A block whose type tracks its work (a page) is
// post-laid out when its tracker notes it.
bool postLaysOutEveryPass(SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const bool text = reg.allOf<Text>(block);
  return (!text && !reg.anyOf<GraphicProps, PageDecorationTag>(block)) || fillFollowsContent(entities, block) ||
         (text && reg.allOf<editor::TextIsBeingEditedTag>(block));
}

// Whether the block still hangs below the page the walk found it below.
bool stillBelow(const ecs::Registry& reg, const PostLayoutChangeTracker::WalkedBlock& walked, Entity block) {
  const Entity root = reg.allOf<scene::RootSceneTag>(walked.page) ? walked.page : ecs::nullEntity;
  if (root == block) return true;
  Entity at = block;
  for (std::size_t steps = reg.alive() + 1; steps > 0 && reg.valid(at); --steps) {
    if (at == walked.page) return true;
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(at);
    if (parent == nullptr) return false;
    at = parent->value;
  }
  return false;
}

// A pass over the tree as the last whole walk left it: the blocks it
// post-lays out in every pass, and the touched ones it reached (taking their
// marks), in its order.
template <typename OnPages>
void postLayOutWalked(core::ServiceRegistry& services, DesignBlocksRegistry& types, PostLayoutChangeTracker& tracker,
                      const std::vector<Entity>& changed, std::vector<Entity>& marks, std::vector<Entity>& queue,
                      const OnPages& onPages) {
  auto& reg = services.get<SceneEntitiesService>().registry;
  for (const Entity entity : changed) {
    if (!isMarked(marks, entity)) continue;
    const auto* walked = tracker.walked(entity);
    // One on the pages walked after this, or taken out of one since the
    // walk that reached it, is left to that walk.
    if (walked == nullptr || onPages(entity) || !stillBelow(reg, *walked, entity)) continue;
    marks[ecs::entityIndex(entity)] = ecs::nullEntity;
    if (!walked->everyPass) queue.push_back(entity);
  }
  const auto placeOf = [&tracker](Entity entity) { return tracker.walked(entity)->place; };
  std::sort(queue.begin(), queue.end(), [&](Entity a, Entity b) { return placeOf(a) < placeOf(b); });
  const std::vector<Entity>& everyPass = tracker.everyPass;
  const std::size_t touched = queue.size();
  std::size_t nextTouched = 0;
  std::size_t nextEveryPass = 0;
  while (nextTouched < touched || nextEveryPass < everyPass.size()) {
    const bool takeTouched =
        nextEveryPass == everyPass.size() ||
        (nextTouched < touched && placeOf(queue[nextTouched]) < placeOf(everyPass[nextEveryPass]));
    const Entity entry = takeTouched ? queue[nextTouched++] : everyPass[nextEveryPass++];
    if (!reg.valid(entry) || !reg.allOf<DesignBlockFrame>(entry)) continue;
    const auto* key = std::as_const(reg).tryGet<DesignBlockType>(entry);
    if (key == nullptr) continue;
    // A type key changed by an earlier post-layout of this pass counts; one
    // that names no registered type has no post-layout.
    const IDesignBlock* type = tracker.walkChanged ? types.tryGet(key->key) : tracker.walked(entry)->type;
    if (type == nullptr) continue;
    type->postLayout(services, entry);
  }
}

// A walk breadth first from blocks that hang right below the root scene
// (or from the root): each block it reaches is kept in the tracker with
// the block it started from, and post-laid out when touched (its mark is
// taken), post-laid out in every pass or when `all` is set.
struct WalkOf {
  core::ServiceRegistry& services;
  DesignBlocksRegistry& types;
  PostLayoutChangeTracker& tracker;
  const DesignBlocksWalkTracker* kept;
  viewport::ViewportCullingService* culling;
  std::vector<Entity>& marks;
  std::vector<Entity>& queue;
  bool all;

  void from(const std::vector<Entity>& starts) {
    auto& entities = services.get<SceneEntitiesService>();
    auto& reg = entities.registry;
    queue.assign(starts.begin(), starts.end());
    std::vector<Entity> pages(starts.begin(), starts.end());
    const bool fromRoot = starts.size() == 1 && reg.allOf<scene::RootSceneTag>(starts[0]);
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const Entity entry = queue[next];
      const Entity page = pages[next];
      if (!reg.valid(entry)) continue;
      if (reg.allOf<DesignBlockFrame>(entry)) {
        // An entity without a type key, or with one that names no registered
        // type, is no block and has no post-layout.
        if (const IDesignBlock* type = typeOf(reg, types, kept, entry)) {
          const bool touched = isMarked(marks, entry);
          if (touched) marks[ecs::entityIndex(entry)] = ecs::nullEntity;
          const bool everyPass = postLaysOutEveryPass(entities, entry) && !type->tracksPassWork(services);
          tracker.keepWalked(entry, *type, everyPass, page);
          if (all || touched || everyPass) type->postLayout(services, entry);
        }
      }
      if (!reg.valid(entry)) continue;
      if (const auto* children = std::as_const(reg).tryGet<scene::Children>(entry)) {
        for (const Entity child : children->value) {
          if (culledPage(culling, reg, child)) continue;
          queue.push_back(child);
          pages.push_back(fromRoot && next == 0 ? child : page);
        }
      }
    }
  }
};

}  // namespace

void DesignBlocksPostLayoutSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  auto& reg = entities.registry;
  // The walk may create entities of the main registry; the queue is read
  // through the component each time.
  scratchOf(main);
  auto& types = services.get<DesignBlocksRegistry>();
  auto* culling = services.getService<viewport::ViewportCullingService>();

  const auto* texts = std::as_const(reg).findStorage<Text>();
  // Two shapes per text block and one more.
  if (auto* cache = services.getService<text::TextShapeCacheService>()) {
    cache->setCapacity(2 * (texts != nullptr ? texts->size() : 0) + 1);
  }

  const Entity root = DesignBlockUtils::findRootScene(entities);
  if (root == ecs::nullEntity || !reg.valid(root)) return;
  if (DesignBlockUtils::findCameraOfScene(entities, root) == ecs::nullEntity) return;

  // Without the tracker (a registry set up without the block module), every
  // block is post-laid out.
  PostLayoutChangeTracker fallback;
  PostLayoutChangeTracker* tracker = services.getService<PostLayoutChangeTracker>();
  if (tracker == nullptr) tracker = &fallback;
  if (tracker != &fallback) {
    tracker->connect(reg, services.get<DesignBlocksRegistry>());
    if (auto* textChanges = services.getService<TextUpdateMarks>()) textChanges->connect(services);
  }
  const bool all = tracker->everything;
  // Until the walk is through: a walk left by an exception is done again
  // in full.
  tracker->everything = true;

  std::vector<Entity> changed = std::move(scratchOf(main).changed);
  std::vector<Entity> marks = std::move(scratchOf(main).marks);
  tracker->take(changed);
  markChanged(reg, changed, marks);

  std::vector<Entity> queue = std::move(scratchOf(main).queue);
  queue.clear();
  const auto* blockTracker = services.getService<DesignBlocksWalkTracker>();
  const DesignBlocksWalkTracker* kept =
      blockTracker != nullptr && blockTracker->connectedTo(reg) ? blockTracker : nullptr;
  std::optional<std::vector<Entity>> pages;
  if (!all && !tracker->walkChanged && tracker->walkCulling == cullingGeneration(culling)) {
    pages = changedPages(reg, *tracker, root, tracker->walkChanges);
  }
  tracker->walkChanges.clear();
  WalkOf walk{services, types, *tracker, kept, culling, marks, queue, all};
  if (!pages.has_value()) {
    // The whole tree, breadth first from the root.
    tracker->walkChanged = false;
    tracker->startWalk();
    walk.from({root});
    // Pages left out of this walk are not in what it kept: it holds while
    // the same pages are culled.
    tracker->walkCulling = cullingGeneration(culling);
  } else {
    // The pages the changes are confined to are walked after the rest,
    // which is as the last walk left it.
    const auto onPages = [&](Entity block) {
      const auto* walked = tracker->walked(block);
      return walked != nullptr && std::find(pages->begin(), pages->end(), walked->page) != pages->end();
    };
    std::erase_if(tracker->everyPass, onPages);
    postLayOutWalked(services, types, *tracker, changed, marks, queue, onPages);
    if (!pages->empty()) {
      queue.clear();
      walk.from(*pages);
    }
  }
  // Changed blocks the walk did not reach (on a culled page, outside the
  // scene for now) stay recorded for a later pass.
  for (const Entity entity : changed) {
    if (!isMarked(marks, entity)) continue;
    marks[ecs::entityIndex(entity)] = ecs::nullEntity;
    if (reg.valid(entity) && reg.allOf<DesignBlockFrame>(entity)) tracker->note(entity);
  }
  tracker->everything = false;
  changed.clear();
  scratchOf(main).changed = std::move(changed);
  scratchOf(main).marks = std::move(marks);
  scratchOf(main).queue = std::move(queue);
}

}  // namespace qor::designblocks
