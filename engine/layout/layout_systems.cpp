#include "engine/layout/layout_systems.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <glm/mat4x4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/block_type_calls.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/layout_change_tracker.h"
#include "engine/layout/transform_change_tracker.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/utils/flag_scope.h"

namespace qor::layout {

namespace {

using designblocks::DesignBlockFrame;
using designblocks::PreviousDesignBlockFrame;
using entities::MainEntitiesService;
using entities::SceneEntitiesService;

// The scratch component of the engine-global registry (the one stored last
// when there are several), created with its entity on first use.
template <typename T>
T& scratch(MainEntitiesService& main) {
  auto& storage = main.registry.storage<T>();
  if (storage.empty()) return main.registry.emplace<T>(main.registry.create());
  return storage.get(storage.packed().back());
}

// Whether page culling leaves out a page's contents in this pass.
struct Culling {
  const viewport::ViewportCullingService* service = nullptr;
  bool culls(const ecs::Registry& registry, ecs::Entity block) const {
    return service != nullptr && !service->allVisible && registry.allOf<designblocks::PageTag>(block) &&
           !service->isVisible(block);
  }
};

CulledPagesKey culledPagesKey(const ecs::Registry& registry, const Culling& culling) {
  CulledPagesKey key;
  key.taken = true;
  key.culling = culling.service != nullptr;
  key.generation = culling.service != nullptr ? culling.service->generation : 0;
  if (const auto* pages = registry.findStorage<designblocks::PageTag>()) {
    key.pages = pages->size();
    key.storage = pages;
    key.packedChanges = pages->packedChanges();
  }
  return key;
}

Culling findCulling(core::ServiceRegistry& services) {
  Culling culling;
  const auto* service = services.getService<viewport::ViewportCullingService>();
  if (service != nullptr && !service->allVisible) culling.service = service;
  return culling;
}

void giveDefaults(ecs::Registry& registry, ecs::Entity block) {
  registry.getOrEmplace<Position>(block, 0.0f, 0.0f);
  if (!registry.allOf<Size>(block)) {
    registry.emplace<Size>(block, LayoutValue::percent(1.0f), LayoutValue::percent(1.0f));
  }
}

DesignBlockFrame toFrame(const DesignBlockFrameProposal& proposal) {
  DesignBlockFrame frame;
  frame.origin = proposal.origin;
  frame.dimensions = proposal.dimensions;
  return frame;
}

// The frame a block's frame changes from becomes its previous frame: a
// pass that leaves a frame as it is, laid out again or not, leaves the
// previous frame too, so that it does not depend on which blocks a pass
// took.
void keepReplacedFrame(ecs::Registry& registry, ecs::Entity block, const DesignBlockFrame& frame) {
  const auto* current = std::as_const(registry).tryGet<DesignBlockFrame>(block);
  if (current == nullptr || *current == frame) return;
  PreviousDesignBlockFrame previous;
  previous.origin = current->origin;
  previous.dimensions = current->dimensions;
  registry.emplaceOrReplace<PreviousDesignBlockFrame>(block, previous);
}

void storeFrame(ecs::Registry& registry, ecs::Entity block, const DesignBlockFrame& frame) {
  keepReplacedFrame(registry, block, frame);
  registry.emplaceOrReplace<DesignBlockFrame>(block, frame);
}

}  // namespace

namespace {

bool transparent(const ecs::Registry& registry, ecs::Entity block) {
  return registry.anyOf<designblocks::Group, designblocks::Track>(block);
}

// The block whose node takes the children of `block` as flex items: the
// block itself, or for a group or track its first ancestor that is
// neither (its reference ancestor, found through `references`). Null when
// the chain ends or breaks.
ecs::Entity hostOf(const ecs::Registry& registry, ecs::Entity block,
                   designblocks::AncestorFold<ecs::Entity>& references) {
  if (block == ecs::nullEntity || !registry.valid(block)) return ecs::nullEntity;
  return transparent(registry, block) ? scene::findReferenceAncestor(registry, block, references) : block;
}

// One pass of the layout system over what changed.
class LayoutPass {
 public:
  LayoutPass(core::ServiceRegistry& services, LayoutSystemScratch& work)
      : services_(services),
        scene_(services.get<SceneEntitiesService>()),
        registry_(scene_.registry),
        flexbox_(services.get<FlexboxLayoutService>()),
        work_(work),
        culling_(findCulling(services)) {}

  // Brings the node forest level with the registry.
  void link(LayoutChangeTracker& changes) {
    work_.relist.clear();
    work_.relistMarks.start();
    work_.unlinked.clear();
    work_.gone.clear();
    work_.restyled.clear();
    work_.forced.clear();
    work_.visited.start();
    work_.hosts.start();
    changes.take(work_.changes);
    if (changes.everything) {
      flexbox_.discardNodes();
      work_.rootBlocks.clear();
      work_.culledPages.clear();
      work_.culledKey = CulledPagesKey{};
      changes.everything = false;
      for (const ecs::Entity root : registry_.view<scene::Children>(ecs::exclude<scene::Parent>)) checkRoot(root);
    }
    if (changes.measuredContent) {
      flexbox_.markMeasuredDirty();
      changes.measuredContent = false;
    }
    for (const LayoutChangeTracker::Change& change : work_.changes) note(change);
    checkCulledPages();

    // Styles, while the nodes are still linked: a dirty node marks its
    // owners, a node placed on its own is placed under its owner.
    restyle();
    // Unlink the lists that are built again, and the children of gone
    // blocks (whose nodes may pass to blocks generated in their place).
    for (const ecs::Entity host : work_.relist) flexbox_.beginRelink(host, work_.unlinked);
    for (const ecs::Entity block : work_.gone) flexbox_.unlinkChildren(block, work_.unlinked);
    // Again, for the blocks that start or stop measuring their content:
    // they have no linked children now.
    restyle();
    // The list grows while new nodes ask for their own lists.
    for (std::size_t i = 0; i < work_.relist.size(); ++i) {
      buildList(work_.relist[i]);
      flexbox_.endRelink(work_.relist[i]);
    }
    for (const ecs::Entity block : work_.gone) flexbox_.removeNode(block);
    for (const ecs::Entity block : work_.unlinked) flexbox_.freeIfUnlinked(block);
    flexbox_.dropUnlistedLeaves();
    // Every node of the pass is made: the nodes of a discarded forest that
    // no block took go.
    flexbox_.releaseSpareNodes();
  }

  // A leaf that no longer stands alone, and a node that no longer takes
  // its leaves, have their lists built again.
  void restyle() {
    for (const ecs::Entity block : work_.restyled) {
      if (!registry_.valid(block)) continue;
      if (flexbox_.isLeaf(block)) {
        giveDefaults(registry_, block);
        if (!flexbox_.restyleLeaf(services_, block)) relist(flexbox_.ownerOf(block));
        continue;
      }
      if (!flexbox_.hasNode(block)) continue;
      giveDefaults(registry_, block);
      flexbox_.restyle(services_, block);
      if (!flexbox_.takesLeaves(block)) relist(block);
    }
  }

  // Computes the dirty trees and reads back what changed.
  void compute() {
    work_.laid.clear();
    flexbox_.placeRestyled(work_.laid);
    std::erase_if(work_.rootBlocks, [&](ecs::Entity root) { return !flexbox_.isRoot(root); });
    for (const ecs::Entity root : work_.rootBlocks) {
      if (flexbox_.calculateIfDirty(root)) flexbox_.collectNewLayouts(root, work_.laid);
    }
    flexbox_.placeLeaves(services_, work_.laid);
    work_.written.start();
    for (const auto& laid : work_.laid) store(laid.block, laid.proposal);
    for (const ecs::Entity block : work_.forced) {
      if (work_.written.marked(block) || !registry_.valid(block)) continue;
      DesignBlockFrameProposal proposal;
      if (flexbox_.computedFrame(block, proposal)) store(block, proposal);
    }
  }

  // Blocks that are not laid out take their parent's dimensions, parents
  // first.
  void placeUnlaid() {
    auto& entries = work_.doNotLayoutBlocks;
    entries.clear();
    using Ancestry = LayoutSystemScratch::Ancestry;
    work_.ancestries.start();
    const auto top = [](ecs::Entity, bool) { return Ancestry{}; };
    const auto step = [this](const Ancestry& above, ecs::Entity parent) {
      return Ancestry{above.depth + 1, above.culled || culling_.culls(registry_, parent)};
    };
    for (const ecs::Entity block : registry_.view<DoNotLayoutTag>()) {
      if (!registry_.allOf<scene::Parent>(block)) continue;
      const Ancestry ancestry = work_.ancestries.of(registry_, block, top, step);
      if (!ancestry.culled) entries.push_back({block, ancestry.depth});
    }
    std::sort(entries.begin(), entries.end(),
              [](const LayoutSystemScratch::Unlaid& a, const LayoutSystemScratch::Unlaid& b) {
                return a.depth < b.depth;
              });
    for (const auto& entry : entries) {
      const ecs::Entity block = entry.block;
      const ecs::Entity parent = registry_.get<scene::Parent>(block).value;
      const auto* parentFrame = registry_.valid(parent) ? registry_.tryGet<DesignBlockFrame>(parent) : nullptr;
      if (parentFrame == nullptr) continue;
      DesignBlockFrame frame;
      frame.origin = {0.0f, 0.0f, parentFrame->origin.z};
      frame.dimensions = parentFrame->dimensions;
      const auto* current = registry_.tryGet<DesignBlockFrame>(block);
      if (current == nullptr || !(*current == frame)) storeFrame(registry_, block, frame);
    }
  }

 private:
  void relist(ecs::Entity block) {
    const ecs::Entity host = hostOf(registry_, block, work_.hosts);
    // A leaf that gets children needs a node: its owner's list is built
    // again.
    if (host != ecs::nullEntity && flexbox_.isLeaf(host)) {
      relist(flexbox_.ownerOf(host));
      return;
    }
    if (host == ecs::nullEntity || !flexbox_.hasNode(host)) return;
    if (work_.relistMarks.mark(host)) work_.relist.push_back(host);
  }

  void note(const LayoutChangeTracker::Change& change) {
    const ecs::Entity block = change.block;
    if (!registry_.valid(block)) {
      if (flexbox_.hasNode(block)) {
        relist(flexbox_.ownerOf(block));
        work_.gone.push_back(block);
      }
      // A leaf takes no part in the layout of the others.
      flexbox_.forgetLeaf(block);
      return;
    }
    const std::uint8_t flags = change.flags;
    using T = LayoutChangeTracker;
    const bool leaf = flexbox_.isLeaf(block);
    if (flags & (T::kParent | T::kKind)) {
      // The list it left and the list it joined.
      if (leaf || flexbox_.hasNode(block)) relist(flexbox_.ownerOf(block));
      if (const auto* parent = registry_.tryGet<scene::Parent>(block)) relist(parent->value);
    }
    // A block that becomes transparent hands its children to its host.
    if ((flags & T::kKind) && flexbox_.hasNode(block)) flexbox_.unlinkChildren(block, work_.unlinked);
    if (flags & (T::kChildren | T::kParent | T::kKind)) checkRoot(block);
    if (flags & (T::kChildren | T::kKind)) relist(block);
    if (flags & (T::kStyle | T::kKind | T::kNeedsLayout)) work_.restyled.push_back(block);
    if (flags & T::kNeedsLayout) flexbox_.markContentDirty(block);
    if (flags & (T::kNeedsLayout | T::kFrame)) work_.forced.push_back(block);
  }

  // Whether the block is the root of a tree that is laid out.
  void checkRoot(ecs::Entity block) {
    const bool candidate = registry_.allOf<scene::Children>(block) && !registry_.allOf<scene::Parent>(block);
    if (candidate) giveDefaults(registry_, block);
    const bool root = candidate && !registry_.anyOf<DoNotLayoutTag, designblocks::RenderBlockTag>(block);
    if (root == flexbox_.isRoot(block)) return;
    if (root) {
      if (flexbox_.hasNode(block)) relist(flexbox_.ownerOf(block));
      flexbox_.ensureNode(services_, block, true);
      work_.rootBlocks.push_back(block);
      if (work_.relistMarks.mark(block)) work_.relist.push_back(block);
    } else {
      // No longer a root: its node goes; a parent that lists it makes a new
      // one.
      flexbox_.unlinkChildren(block, work_.unlinked);
      flexbox_.removeNode(block);
    }
  }

  // Pages whose culling changed since their lists were built.
  void checkCulledPages() {
    const CulledPagesKey key = culledPagesKey(registry_, culling_);
    if (key == work_.culledKey) return;
    work_.culledKey = key;
    std::erase_if(work_.culledPages, [&](ecs::Entity page) {
      if (registry_.valid(page) && culling_.culls(registry_, page)) return false;
      relist(page);
      return true;
    });
    if (culling_.service == nullptr) return;
    work_.culledMarks.start();
    for (const ecs::Entity page : work_.culledPages) work_.culledMarks.mark(page);
    for (const ecs::Entity page : registry_.view<designblocks::PageTag>()) {
      if (!culling_.culls(registry_, page) || work_.culledMarks.marked(page)) continue;
      // Its contents keep their frames: the list is emptied.
      relist(page);
    }
  }

  // The flex items of `host`: its children in list order, then, level by
  // level, the children of the groups and tracks among them.
  void buildList(ecs::Entity host) {
    if (!flexbox_.hasNode(host)) return;
    if (culling_.culls(registry_, host)) {
      work_.culledPages.push_back(host);
      return;
    }
    if (flexbox_.measures(host)) return;
    auto& queue = work_.traversalQueue;
    queue.clear();
    queue.push_back(host);
    std::size_t linked = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const auto* children = registry_.tryGet<scene::Children>(queue[i]);
      if (children == nullptr) continue;
      for (std::size_t c = 0; c < children->value.size(); ++c) {
        // Read by index: giving defaults may add storages, never changes a list.
        const ecs::Entity child = registry_.get<scene::Children>(queue[i]).value[c];
        if (!registry_.valid(child) || child == host) continue;
        if (!work_.visited.mark(child)) continue;
        giveDefaults(registry_, child);
        if (transparent(registry_, child)) queue.push_back(child);
        if (registry_.anyOf<DoNotLayoutTag, designblocks::RenderBlockTag>(child)) continue;
        if (!registry_.allOf<scene::Parent>(child)) continue;
        if (flexbox_.listLeaf(services_, host, child)) continue;
        bool created = false;
        if (!adopt(host, linked, child)) created = flexbox_.ensureNode(services_, child, false);
        if (!flexbox_.link(host, child)) {
          if (created) work_.unlinked.push_back(child);
          continue;
        }
        ++linked;
        if (created && registry_.allOf<scene::Children>(child) && work_.relistMarks.mark(child)) {
          work_.relist.push_back(child);
        }
      }
    }
  }

  // A leaf without a node takes the node of the gone block that stood at
  // its place in the host's list, when their styles agree: blocks that are
  // generated anew in every pass do not make their host's layout dirty.
  bool adopt(ecs::Entity host, std::size_t index, ecs::Entity child) {
    if (flexbox_.hasNode(child)) return false;
    const auto* children = registry_.tryGet<scene::Children>(child);
    if (children != nullptr && !children->value.empty()) return false;
    const ecs::Entity before = flexbox_.previousChild(host, index);
    if (before == ecs::nullEntity || registry_.valid(before)) return false;
    if (!flexbox_.adoptNode(services_, before, child)) return false;
    work_.forced.push_back(child);
    return true;
  }

  void store(ecs::Entity block, const DesignBlockFrameProposal& proposal) {
    if (!registry_.valid(block)) return;
    registry_.emplaceOrReplace<DesignBlockFrameProposal>(block, proposal);
    const DesignBlockFrameProposal adjusted = blocktypes::adjustLayoutFrame(services_, scene_, block, proposal);
    storeFrame(registry_, block, toFrame(adjusted));
    registry_.remove<NeedsLayoutTag>(block);
    work_.written.mark(block);
  }

  core::ServiceRegistry& services_;
  SceneEntitiesService& scene_;
  ecs::Registry& registry_;
  FlexboxLayoutService& flexbox_;
  LayoutSystemScratch& work_;
  Culling culling_;
};


}  // namespace

void LayoutSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  auto& flexbox = services.get<FlexboxLayoutService>();
  LayoutChangeTracker& changes = flexbox.changes();
  if (!changes.connectedTo(scene.registry)) changes.connect(scene.registry);
  if (!changes.resourcesConnected()) {
    if (auto* resources = services.getService<resource::ResourceRegistry>()) {
      changes.connectResources(resources->resourceFinished);
    }
  }
  LayoutSystemScratch& work = scratch<LayoutSystemScratch>(main);
  // The change record stops for as long as the pass writes.
  const utils::FlagScope pause(changes.paused);
  LayoutPass pass(services, work);
  try {
    {
      entities::ComponentEventsMute mute(scene);
      pass.link(changes);
    }
    pass.compute();
  } catch (...) {
    // The forest may be half linked: the next pass starts from scratch.
    flexbox.discardNodes();
    changes.everything = true;
    throw;
  }
  pass.placeUnlaid();
}

void LayoutProposalFeedbackSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& registry = scene.registry;
  auto* logger = services.getService<logger::ILoggerService>();
  auto report = [&](const char* format, ecs::Entity block) {
    if (logger != nullptr) logger->log(logger::LogLevel::Error, fmt::runtime(format), ecs::toIntegral(block));
  };
  for (const ecs::Entity block : registry.view<DesignBlockFrame, DesignBlockFrameProposal>()) {
    const DesignBlockFrame frame = registry.get<DesignBlockFrame>(block);
    const DesignBlockFrameProposal proposal = registry.get<DesignBlockFrameProposal>(block);
    const float dx = frame.origin.x - proposal.origin.x;
    const float dy = frame.origin.y - proposal.origin.y;
    const float dw = frame.dimensions.x - proposal.dimensions.x;
    const float dh = frame.dimensions.y - proposal.dimensions.y;
    const bool same = frame.origin == proposal.origin && frame.dimensions == proposal.dimensions;
    const bool small = std::fabs(dx) < 1e-4f && std::fabs(dy) < 1e-4f && std::fabs(dw) < 1e-4f && std::fabs(dh) < 1e-4f;
    if (!same && !small) {
      const auto* position = std::as_const(registry).tryGet<Position>(block);
      const auto* size = std::as_const(registry).tryGet<Size>(block);
      auto inUnits = [](const LayoutValue& v) { return v.unit == LayoutUnit::DesignUnit; };
      const bool xAbsolute = position && (inUnits(position->left) || inUnits(position->right));
      const bool yAbsolute = position && (inUnits(position->top) || inUnits(position->bottom));
      if (dx != 0.0f && !xAbsolute) {
        report("Can't alter proposed x position of {} if neither Position.left nor Position.right is in absolute units.",
               block);
      }
      if (dy != 0.0f && !yAbsolute) {
        report("Can't alter proposed y position of {} if neither Position.top nor Position.bottom is in absolute units.",
               block);
      }
      if (dw != 0.0f && !(size && inUnits(size->width))) {
        report("Can't alter proposed width of {} if Size.width is not in absolute units.", block);
      }
      if (dh != 0.0f && !(size && inUnits(size->height))) {
        report("Can't alter proposed height of {} if Size.height is not in absolute units.", block);
      }
      if (position != nullptr) {
        registry.patch<Position>(block, [&](Position& p) {
          if (inUnits(p.left)) p.left.value = frame.origin.x;
          if (inUnits(p.top)) p.top.value = frame.origin.y;
          if (inUnits(p.right)) p.right.value -= dx;
          if (inUnits(p.bottom)) p.bottom.value -= dy;
        });
      }
      if (size != nullptr) {
        registry.patch<Size>(block, [&](Size& s) {
          if (inUnits(s.width)) s.width.value = frame.dimensions.x;
          if (inUnits(s.height)) s.height.value = frame.dimensions.y;
        });
      }
    }
    registry.remove<DesignBlockFrameProposal>(block);
  }
}

namespace {

// One pass of the transforms system.
class TransformsPass {
 public:
  TransformsPass(SceneEntitiesService& scene, LayoutTransformsScratch& work, const Culling& culling)
      : scene_(scene), registry_(scene.registry), work_(work), culling_(culling) {}

  // Every tree from its root.
  void all() {
    incremental_ = false;
    for (const ecs::Entity root : registry_.view<scene::Children>(ecs::exclude<scene::Parent>)) subtree(root);
  }

  // The blocks in `work_.changed`, shallowest first, and below each as far
  // as world transforms move. A block outside every tree, or below a culled
  // page, is left as the full pass leaves it.
  void changed() {
    incremental_ = true;
    work_.below.start();
    work_.depths.start();
    work_.tops.clear();
    for (const TransformChangeTracker::Change& change : work_.changed) {
      if (change.flags & TransformChangeTracker::kBelow) work_.below.mark(change.block);
      if (!registry_.valid(change.block)) continue;
      const std::size_t depth = reachedAt(change.block);
      if (depth != kUnreached) work_.tops.push_back({change.block, depth});
    }
    std::sort(work_.tops.begin(), work_.tops.end(),
              [](const LayoutTransformsScratch::Top& a, const LayoutTransformsScratch::Top& b) {
                return a.depth < b.depth;
              });
    for (const LayoutTransformsScratch::Top& top : work_.tops) subtree(top.block);
  }

  // The pages culled now; those culled last time and shown now are
  // recomputed with their contents.
  void checkCulledPages(bool recompute) {
    const CulledPagesKey key = culledPagesKey(registry_, culling_);
    if (key == work_.culledKey) return;
    work_.culledKey = key;
    for (const ecs::Entity page : work_.culledPages) {
      if (recompute && registry_.valid(page) && !culling_.culls(registry_, page)) {
        work_.changed.push_back({page, TransformChangeTracker::kBelow});
      }
    }
    work_.culledPages.clear();
    if (culling_.service == nullptr) return;
    for (const ecs::Entity page : registry_.view<designblocks::PageTag>()) {
      if (culling_.culls(registry_, page)) work_.culledPages.push_back(page);
    }
  }

 private:
  static constexpr std::size_t kUnreached = static_cast<std::size_t>(-1);

  // The block's depth below its tree's root when the full pass reaches it
  // (through no culled page), else kUnreached. The full pass starts at the
  // blocks with children and no Parent at all: one whose Parent names no
  // entity is none of its roots.
  std::size_t reachedAt(ecs::Entity block) {
    const auto top = [this](ecs::Entity root, bool broken) {
      return !broken && registry_.allOf<scene::Children>(root) && !registry_.allOf<scene::Parent>(root) ? 0
                                                                                                         : kUnreached;
    };
    const auto step = [this](std::size_t above, ecs::Entity parent) {
      return above == kUnreached || culling_.culls(registry_, parent) ? kUnreached : above + 1;
    };
    return work_.depths.of(registry_, block, top, step);
  }

  // Recomputes the block's transforms; true when its world transform moved
  // (or appeared or went).
  bool recompute(ecs::Entity block, ecs::Entity reference) {
    const auto* stored = registry_.tryGet<scene::LocalToWorld>(block);
    const bool had = stored != nullptr;
    const glm::mat4 before = had ? stored->value : glm::mat4(1.0f);
    scene::updateLocalToWorld(block, scene_, reference);
    const auto* now = registry_.tryGet<scene::LocalToWorld>(block);
    return had != (now != nullptr) || (now != nullptr && now->value != before);
  }

  // Whether the pass goes on below a recomputed block: always in a full
  // pass; else when its world transform moved, when the record asks for it,
  // and through groups and tracks (whose members follow the block above).
  bool goesBelow(ecs::Entity block, bool moved) const {
    return !incremental_ || moved || work_.below.marked(block) ||
           registry_.anyOf<designblocks::Group, designblocks::Track>(block);
  }

  // The reference ancestor of every block below is carried down from its
  // parent's.
  void subtree(ecs::Entity top) {
    if (!work_.visited.mark(top)) return;
    const ecs::Entity topReference = scene::findReferenceAncestor(registry_, top, work_.references);
    const bool moved = recompute(top, topReference);
    if (registry_.allOf<scene::Parent>(top) && culling_.culls(registry_, top)) return;
    if (!goesBelow(top, moved)) return;
    auto& queue = work_.queue;
    queue.clear();
    queue.push_back({top, topReference});
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const ecs::Entity block = queue[i].block;
      const ecs::Entity reference = scene::referenceBelow(registry_, block, queue[i].reference);
      const auto* children = registry_.tryGet<scene::Children>(block);
      if (children == nullptr) continue;
      for (const ecs::Entity child : children->value) {
        if (!registry_.valid(child)) continue;
        if (!work_.visited.mark(child)) continue;
        const bool childMoved = recompute(child, reference);
        if (culling_.culls(registry_, child)) continue;
        if (goesBelow(child, childMoved)) queue.push_back({child, reference});
      }
    }
  }

  SceneEntitiesService& scene_;
  ecs::Registry& registry_;
  LayoutTransformsScratch& work_;
  const Culling& culling_;
  bool incremental_ = false;
};

// Pauses the transforms record for as long as the pass writes, and asks for
// a full pass next time unless the pass finishes.
class TransformsRecordPause {
 public:
  explicit TransformsRecordPause(TransformChangeTracker& tracker) : tracker_(tracker), previous_(tracker.paused) {
    tracker.paused = true;
  }
  TransformsRecordPause(const TransformsRecordPause&) = delete;
  TransformsRecordPause& operator=(const TransformsRecordPause&) = delete;
  ~TransformsRecordPause() { tracker_.paused = previous_; }

 private:
  TransformChangeTracker& tracker_;
  bool previous_;
};

}  // namespace

void LayoutTransformsSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  LayoutTransformsScratch& work = scratch<LayoutTransformsScratch>(main);
  const Culling culling = findCulling(services);
  work.visited.start();
  work.references.start();
  entities::ComponentEventsMute mute(scene);
  TransformsPass pass(scene, work, culling);

  // Without the tracker (a registry set up without the layout module), every
  // block is recomputed.
  auto* tracker = services.getService<TransformChangeTracker>();
  if (tracker == nullptr) {
    pass.checkCulledPages(false);
    pass.all();
    return;
  }
  tracker->connect(scene.registry);
  const bool everything = tracker->everything;
  tracker->take(work.changed);
  // Until the pass is through: a pass left by an exception is done again in
  // full.
  tracker->everything = true;
  TransformsRecordPause pause(*tracker);
  pass.checkCulledPages(!everything);
  if (everything) {
    pass.all();
  } else {
    pass.changed();
  }
  work.changed.clear();
  tracker->everything = false;
}

void UpdateGroupsSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  auto& registry = scene.registry;
  UpdateGroupsScratch& work = scratch<UpdateGroupsScratch>(main);
  work.entries.clear();
  work.hulls.clear();
  work.references.start();
  work.depths.start();
  const auto* cullingService = services.getService<viewport::ViewportCullingService>();
  const bool culling = cullingService != nullptr && !cullingService->allVisible;
  const auto noAncestor = [](ecs::Entity, bool) { return std::int32_t{0}; };
  const auto oneMore = [](std::int32_t above, ecs::Entity) { return above + 1; };

  auto collect = [&](ecs::Entity block) {
    // Anchored under a regular block?
    const ecs::Entity reference = scene::findReferenceAncestor(registry, block, work.references);
    if (reference == ecs::nullEntity) return;
    if (culling) {
      ecs::Entity page = ecs::nullEntity;
      if (registry.allOf<designblocks::PageTag>(block)) {
        page = block;
      } else if (const auto* pageRef = std::as_const(registry).tryGet<designblocks::PageRef>(block)) {
        page = pageRef->value;
      }
      if (page != ecs::nullEntity && !cullingService->isVisible(page)) return;
    }
    work.entries.push_back({block, work.depths.of(registry, block, noAncestor, oneMore), reference});
  };
  for (const ecs::Entity block : registry.view<designblocks::Group>()) collect(block);
  for (const ecs::Entity block : registry.view<designblocks::Track>(ecs::exclude<designblocks::Group>)) collect(block);
  std::sort(work.entries.begin(), work.entries.end(),
            [](const UpdateGroupsScratch::Entry& a, const UpdateGroupsScratch::Entry& b) { return a.depth > b.depth; });
  for (const auto& entry : work.entries) tree::fitFrameToChildren(entry.block, scene, entry.reference, &work.hulls);
}

}  // namespace qor::layout
