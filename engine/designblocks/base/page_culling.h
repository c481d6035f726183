// Whether a page is skipped by the systems because the viewport's culling
// service reports it out of view.
#pragma once

#include <concepts>
#include <cstdint>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"

namespace qor::designblocks {

// A culling service that can tell whether a page is in view.
template <typename Culling>
concept TellsVisibility = requires(Culling& culling, ecs::Entity e) {
  { culling.isVisible(e) } -> std::convertible_to<bool>;
};

// Whether the page counts as outside the viewport. Without a culling
// service that reports visibility every page counts as visible.
template <typename Culling>
bool culledPage(Culling* culling, const ecs::Registry& reg, ecs::Entity block) {
  if constexpr (TellsVisibility<Culling>) {
    return culling != nullptr && reg.allOf<PageTag>(block) && !culling->isVisible(block);
  } else {
    (void)culling;
    (void)reg;
    (void)block;
    return false;
  }
}

// The service's count of changes of the visible pages (0 without one): a
// walk that left culled pages out holds for later passes while it stays.
template <typename Culling>
std::uint64_t cullingGeneration(const Culling* culling) {
  return culling != nullptr ? culling->generation : 0;
}

}  // namespace qor::designblocks
