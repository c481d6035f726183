#include "engine/layout/layout_systems.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_tree.h"
#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/design/solid_border.h"
#include "engine/designblocks/model/world_transform.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/block_type_calls.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"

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

void storeFrame(ecs::Registry& registry, ecs::Entity block, const DesignBlockFrame& frame) {
  if (const auto* current = registry.tryGet<DesignBlockFrame>(block)) {
    PreviousDesignBlockFrame previous;
    previous.origin = current->origin;
    previous.dimensions = current->dimensions;
    registry.emplaceOrReplace<PreviousDesignBlockFrame>(block, previous);
  }
  registry.emplaceOrReplace<DesignBlockFrame>(block, frame);
}

}  // namespace

void LayoutSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  auto& flexbox = services.get<FlexboxLayoutService>();
  auto& registry = scene.registry;
  LayoutSystemScratch& work = scratch<LayoutSystemScratch>(main);
  work.rootBlocks.clear();
  work.layoutBlocks.clear();
  work.doNotLayoutBlocks.clear();
  work.visited.start();
  const Culling culling = findCulling(services);

  try {
    entities::ComponentEventsMute mute(scene);
    for (const ecs::Entity root : registry.view<scene::Children>(ecs::exclude<scene::Parent>)) {
      giveDefaults(registry, root);
      work.visited.mark(root);
      if (registry.allOf<DoNotLayoutTag>(root)) {
        work.doNotLayoutBlocks.push_back(root);
        continue;
      }
      if (registry.allOf<designblocks::RenderBlockTag>(root)) continue;
      flexbox.createRootNode(services, root);
      work.rootBlocks.push_back(root);
      work.layoutBlocks.push_back(root);
      work.traversalQueue.clear();
      work.traversalQueue.push_back(root);
      for (std::size_t i = 0; i < work.traversalQueue.size(); ++i) {
        const ecs::Entity block = work.traversalQueue[i];
        const auto* children = registry.tryGet<scene::Children>(block);
        if (children == nullptr || children->value.empty()) continue;
        if (culling.culls(registry, block)) continue;
        // Copied: giving defaults may add storages, but never changes a list.
        for (const ecs::Entity child : children->value) {
          if (!registry.valid(child)) continue;
          if (!work.visited.mark(child)) continue;
          giveDefaults(registry, child);
          work.traversalQueue.push_back(child);
          if (registry.allOf<DoNotLayoutTag>(child)) {
            work.doNotLayoutBlocks.push_back(child);
            continue;
          }
          if (registry.allOf<designblocks::RenderBlockTag>(child)) continue;
          const ecs::Entity reference = scene::findReferenceAncestor(scene, child);
          if (reference == ecs::nullEntity) continue;
          if (flexbox.createChildNode(services, child, reference)) work.layoutBlocks.push_back(child);
        }
      }
    }
  } catch (...) {
    flexbox.discardNodes();
    throw;
  }

  try {
    for (const ecs::Entity root : work.rootBlocks) flexbox.calculateLayout(root);
    for (const ecs::Entity block : work.layoutBlocks) {
      flexbox.readLayout(services, block);
      const auto* proposal = registry.tryGet<DesignBlockFrameProposal>(block);
      if (proposal == nullptr) continue;
      const DesignBlockFrameProposal adjusted = blocktypes::adjustLayoutFrame(services, scene, block, *proposal);
      storeFrame(registry, block, toFrame(adjusted));
      registry.remove<NeedsLayoutTag>(block);
    }
  } catch (...) {
    flexbox.discardNodes();
    throw;
  }

  for (const ecs::Entity block : work.doNotLayoutBlocks) {
    const auto* parent = registry.tryGet<scene::Parent>(block);
    if (parent == nullptr) continue;
    const auto* parentFrame = registry.valid(parent->value) ? registry.tryGet<DesignBlockFrame>(parent->value) : nullptr;
    if (const auto* current = registry.tryGet<DesignBlockFrame>(block)) {
      PreviousDesignBlockFrame previous;
      previous.origin = current->origin;
      previous.dimensions = current->dimensions;
      registry.emplaceOrReplace<PreviousDesignBlockFrame>(block, previous);
    }
    if (parentFrame != nullptr) {
      DesignBlockFrame frame;
      frame.origin = {0.0f, 0.0f, parentFrame->origin.z};
      frame.dimensions = parentFrame->dimensions;
      registry.emplaceOrReplace<DesignBlockFrame>(block, frame);
    }
  }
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
      const auto* position = registry.tryGet<Position>(block);
      const auto* size = registry.tryGet<Size>(block);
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

void LayoutTransformsSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  auto& registry = scene.registry;
  LayoutTransformsScratch& work = scratch<LayoutTransformsScratch>(main);
  const Culling culling = findCulling(services);
  work.visited.start();
  entities::ComponentEventsMute mute(scene);
  for (const ecs::Entity root : registry.view<scene::Children>(ecs::exclude<scene::Parent>)) {
    scene::updateLocalToWorld(root, scene);
    work.visited.mark(root);
    work.queue.clear();
    work.queue.push_back(root);
    for (std::size_t i = 0; i < work.queue.size(); ++i) {
      const auto* children = registry.tryGet<scene::Children>(work.queue[i]);
      if (children == nullptr) continue;
      for (const ecs::Entity child : children->value) {
        if (!registry.valid(child)) continue;
        if (!work.visited.mark(child)) continue;
        scene::updateLocalToWorld(child, scene);
        if (culling.culls(registry, child)) continue;
        work.queue.push_back(child);
      }
    }
  }
}

void UpdateGroupsSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<SceneEntitiesService>();
  auto& main = services.get<MainEntitiesService>();
  auto& registry = scene.registry;
  UpdateGroupsScratch& work = scratch<UpdateGroupsScratch>(main);
  work.entries.clear();
  const auto* cullingService = services.getService<viewport::ViewportCullingService>();
  const bool culling = cullingService != nullptr && !cullingService->allVisible;
  const std::size_t limit = registry.alive() + 1;

  auto collect = [&](ecs::Entity block) {
    // Anchored under a regular block?
    const auto* parent = registry.tryGet<scene::Parent>(block);
    std::size_t steps = limit;
    while (true) {
      if (parent == nullptr || parent->value == ecs::nullEntity || !registry.valid(parent->value) || steps-- == 0) {
        return;
      }
      if (!registry.anyOf<designblocks::Group, designblocks::Track>(parent->value)) break;
      parent = registry.tryGet<scene::Parent>(parent->value);
    }
    if (culling) {
      ecs::Entity page = ecs::nullEntity;
      if (registry.allOf<designblocks::PageTag>(block)) {
        page = block;
      } else if (const auto* pageRef = registry.tryGet<designblocks::PageRef>(block)) {
        page = pageRef->value;
      }
      if (page != ecs::nullEntity && !cullingService->isVisible(page)) return;
    }
    std::int32_t depth = 0;
    for (const auto* p = registry.tryGet<scene::Parent>(block); p != nullptr && depth < static_cast<std::int32_t>(limit);
         p = registry.valid(p->value) ? registry.tryGet<scene::Parent>(p->value) : nullptr) {
      ++depth;
    }
    work.entries.push_back({block, depth});
  };
  for (const ecs::Entity block : registry.view<designblocks::Group>()) collect(block);
  for (const ecs::Entity block : registry.view<designblocks::Track>(ecs::exclude<designblocks::Group>)) collect(block);
  std::sort(work.entries.begin(), work.entries.end(),
            [](const UpdateGroupsScratch::Entry& a, const UpdateGroupsScratch::Entry& b) { return a.depth > b.depth; });
  for (const auto& entry : work.entries) tree::fitFrameToChildren(entry.block, scene);
}

}  // namespace qor::layout
