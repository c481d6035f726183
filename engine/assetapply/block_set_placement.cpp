/*
 * Appends each block to the parent and, when asked to fit, has fitIntoParent scale and position it
 * from its last frame. The parent's size is measured once up front, so all blocks are fitted
 * against the same area. Selection, the edit mode and the undo step follow once all blocks are in
 * place, with the undo step last so that it comes after every change.
 */
#include "engine/assetapply/block_set_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/assetapply/application_undo_step.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/block_bounds.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_position.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_size.h"
#include "engine/operations/block_transform.h"
#include "engine/settings/settings_access.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;
using operations::Axis;

// A block without a frame counts as 1 by 1, which keeps the ratios and divisions in fitIntoParent
// defined.
std::pair<float, float> lastFrameSize(core::ServiceRegistry& services, ecs::Entity block) {
  const auto frame = operations::getLastFrame(services, block);
  if (!frame.hasValue()) return {1.0f, 1.0f};
  return {frame.value().dimensions.x, frame.value().dimensions.y};
}

// An unsigned 32-bit number from four draws, modulo 255 each, as a fraction.
double randomFraction(const int (&r)[8], int first) {
  // Steps by two, so the draws at even places serve x and those at odd places serve y. The factor
  // is about 1 / 2^32, and as each byte is at most 254, the result runs from 0 to about 0.996.
  std::uint32_t u = 0;
  for (int i = first; i < 8; i += 2) u = (u << 8) | static_cast<std::uint32_t>(r[i] % 255);
  return static_cast<double>(u) * 2.3283064e-10;
}

// Other units, Auto among them, are left alone, so an axis that sizes itself is not turned into a
// fixed one.
bool sizeModeSettable(const layout::LayoutValue& value) {
  return value.unit == layout::LayoutUnit::DesignUnit || value.unit == layout::LayoutUnit::Percent;
}

void fitIntoParent(core::ServiceRegistry& services, ecs::Entity block, float PW, float PH) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto [w, h] = lastFrameSize(services, block);
  const auto* size = registry.tryGet<layout::Size>(block);
  const bool autoMode = size == nullptr || size->width.unit == layout::LayoutUnit::Auto ||
                        size->height.unit == layout::LayoutUnit::Auto;
  float W = w;
  float H = h;
  // Brings the longer side down to 100 and keeps the proportions: 400 by 200 becomes 100 by 50.
  // Only the ratio matters from here on, as k scales the result back up.
  if (size != nullptr && w > 0 && h > 0 && !autoMode && (w > 100 || h > 100)) {
    if (w > h) {
      W = 100;
      H = 100 * h / w;
    } else {
      W = 100 * w / h;
      H = 100;
    }
  }
  // Keeps very thin blocks from reaching zero: 1000 by 2 would give a height of 0.2 and is treated
  // as 100 by 1.
  W = std::max(W, 1.0f);
  H = std::max(H, 1.0f);
  // If the parent is relatively wider than the block, the height limits the scale, otherwise the
  // width does. For a 1080 by 1920 parent and a 100 by 50 shape, k is 1080 / 100 = 10.8, and the
  // block becomes about 665 by 332.
  const float k = std::abs(PW) / std::abs(PH) > W / H ? std::abs(PH) / H : std::abs(PW) / W;
  const float newW = W * k * 0.61538464f;
  const float newH = H * k * 0.61538464f;
  int r[8];
  for (int& value : r) value = std::rand();
  const bool group = registry.allOf<db::Group>(block);
  float f = 1.0f;
  bool resized = !group;
  if (w > 0 && h > 0) {
    // One factor for both axes, the smaller one, so that nothing exceeds the target size. It stays
    // 1 when the frame has an empty side.
    f = std::min(newW / w, newH / h);
    if (group) (void)operations::scale(services, block, f, 0.5f, 0.5f);
  }
  if (resized) {
    const auto* current = registry.tryGet<layout::Size>(block);
    if (current != nullptr && sizeModeSettable(current->width)) (void)operations::setSize(services, block, Axis::X, newW, false);
    if (current != nullptr && sizeModeSettable(current->height)) (void)operations::setSize(services, block, Axis::Y, newH, false);
  }
  // Centres the block and then shifts it by between -8 % and just under +8 % of the parent's
  // width; y does the same with the height.
  const double x = (PW - newW) * 0.5 + (randomFraction(r, 0) * (0.16 * PW) - 0.08 * PW);
  const double y = (PH - newH) * 0.5 + (randomFraction(r, 1) * (0.16 * PH) - 0.08 * PH);
  (void)operations::setPosition(services, block, Axis::X, static_cast<float>(x));
  (void)operations::setPosition(services, block, Axis::Y, static_cast<float>(y));
  if (resized && f > 0) {
    // Setting the size changes only the frame, so the block's type scales the rest by the same
    // factor. Groups were already scaled as a whole above.
    auto& types = services.get<db::DesignBlocksRegistry>();
    auto& scene = services.get<entities::SceneEntitiesService>();
    types.getOf(scene, block).applyScale(types, scene, block, f);
  }
}

}  // namespace

ecs::Entity placeBlockSet(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks, ecs::Entity parent,
                          bool fit) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const bool adopter = settings::getSettings(main).role == core::EditorRole::Adopter;
  const auto [PW, PH] = lastFrameSize(services, parent);
  for (const ecs::Entity block : blocks) {
    if (fit && adopter && !scene.registry.allOf<db::RenderBlockTag>(block)) {
      // The component has to exist before it can be patched.
      scene.registry.getOrEmplace<db::DesignBlockScopes>(block);
      scene.registry.patch<db::DesignBlockScopes>(block, [](db::DesignBlockScopes& s) { db::grantAllScopes(s); });
    }
    (void)operations::appendChild(services, parent, block);
    if (fit) fitIntoParent(services, block, PW, PH);
  }
  const ecs::Entity first = blocks.empty() ? ecs::nullEntity : blocks.front();
  if (scene.registry.valid(first) && scene.registry.allOf<db::DesignBlockType>(first) &&
      !scene.registry.allOf<db::GeneratedDesignBlockTag>(first)) {
    (void)operations::select(services, first);
  }
  // Runs for an empty list too, as does the undo step below.
  editor::setEditMode(main, scene.registry, "Transform");
  recordApplicationUndoStep(services);
  return first;
}

}  // namespace qor::assetapply
