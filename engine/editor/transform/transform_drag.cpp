#include "engine/editor/transform/transform_drag.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/crop/crop_drag.h"
#include "engine/editor/transform/resize_handles.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/layout/block_type_calls.h"
#include "engine/layout/scale_fill.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/operations/movement_constraint_limits.h"
#include "engine/operations/movement_constraints.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

glm::vec2 apply(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0.0f, 1.0f)); }
glm::vec2 linear(const glm::mat4& m, glm::vec2 v) { return glm::vec2(m * glm::vec4(v, 0.0f, 0.0f)); }

// The reference frame of the drag and the pointer in its parent's space.
struct Reference {
  ecs::Entity entity = ecs::nullEntity;
  bool useInitial = false;
  db::DesignBlockFrame frame;
  glm::mat4 local{1.0f};
  glm::mat4 parentWorld{1.0f};
  glm::mat4 screenToParent{1.0f};
  glm::vec2 size{0.0f};
};

// The axis scale before limits: uniform, line-like, corner or edge.
glm::vec2 rawScale(const TransformDrag& d, const Reference& ref, bool corner, glm::vec2 v, glm::vec2 diagonal) {
  const float len2 = glm::dot(diagonal, diagonal);
  const float t = len2 > 0.0f ? glm::dot(v, diagonal) / len2 : 1.0f;
  if (corner && d.keepAspectRatio) return glm::vec2(std::max(t, 0.0f));
  if (d.rotateWhileResizing) return {ref.size.x > 0.0f ? glm::length(v) / ref.size.x : 1.0f, 1.0f};
  if (corner) {
    const glm::mat4 inv = types::invertTransform(ref.local);
    const glm::vec2 lv = linear(inv, v);
    const glm::vec2 ld = linear(inv, diagonal);
    return {ld.x != 0.0f ? lv.x / ld.x : 1.0f, ld.y != 0.0f ? lv.y / ld.y : 1.0f};
  }
  const float s = std::max(t, 0.0f);
  return isCentred(d.handle.x) ? glm::vec2(1.0f, s) : glm::vec2(s, 1.0f);
}

glm::vec2 applyMinimumSize(const TransformDrag& d, const Reference& ref, glm::vec2 s, float minimum) {
  const glm::vec2 u = d.initialDimensions == glm::vec2(0.0f) ? ref.size : d.initialDimensions;
  const glm::vec2 min = glm::min(u, glm::abs(linear(ref.screenToParent, glm::vec2(minimum))));
  const glm::vec2 w = ref.size;
  const glm::vec2 next = w * s;
  if (!((next.x < w.x && next.x < min.x) || (next.y < w.y && next.y < min.y))) return s;
  if (d.keepAspectRatio) return glm::vec2(std::max(min.x / w.x, min.y / w.y));
  if (d.rotateWhileResizing) return {std::max(next.x, min.x) / w.x, s.y};
  return {std::max(next.x, min.x) / w.x, std::max(next.y, min.y) / w.y};
}

// The size rule of a general resize: which dimensions become absolute.
void writeSize(ecs::Registry& reg, ecs::Entity x, glm::vec2 oldSize, glm::vec2 newSize, bool keepAutoSizes) {
  layout::Size size = reg.allOf<layout::Size>(x) ? reg.get<layout::Size>(x) : layout::Size(oldSize.x, oldSize.y);
  const bool wAuto = size.width.unit == layout::LayoutUnit::Auto;
  const bool hAuto = size.height.unit == layout::LayoutUnit::Auto;
  const bool wChanged = newSize.x != oldSize.x;
  const bool hChanged = newSize.y != oldSize.y;
  bool writeW = wChanged;
  bool writeH = hChanged;
  if (wAuto && !hAuto) writeW = wChanged && !hChanged;
  if (!wAuto && hAuto) {
    // A changed height takes an unchanged width along.
    writeH = hChanged && !wChanged;
    writeW = wChanged || hChanged;
  }
  if (wAuto && hAuto) {
    writeH = hChanged && (!wChanged || !keepAutoSizes);
    writeW = hChanged ? writeH : wChanged;
  }
  if (writeW) size.width = layout::LayoutValue::designUnits(newSize.x);
  if (writeH) size.height = layout::LayoutValue::designUnits(newSize.y);
  reg.emplaceOrReplace<layout::Size>(x, size);
}

void writePosition(ecs::Registry& reg, ecs::Entity x, glm::vec2 p) {
  layout::Position position(p.x, p.y);
  position.right = position.bottom = layout::LayoutValue{layout::LayoutUnit::Undefined, 0.0f};
  reg.emplaceOrReplace<layout::Position>(x, position);
}

struct BlockResize {
  glm::vec2 scale;
  glm::vec2 anchorWorld;
  glm::vec2 anchorFraction;
  // The pointer's offset from the anchor, in world space.
  glm::vec2 pointerWorld;
};

// The children of x's parent that carry Tag and share x's type, x among
// them; empty when x does not carry Tag or has no parent.
template <typename Tag>
std::vector<ecs::Entity> siblingsInStep(const entities::SceneEntitiesService& entities, ecs::Entity x) {
  const auto& reg = entities.registry;
  const auto* parent = reg.tryGet<scene::Parent>(x);
  if (!reg.allOf<Tag>(x) || parent == nullptr || !reg.valid(parent->value)) return {};
  const auto keyOf = [&](ecs::Entity e) {
    const auto* type = reg.tryGet<db::DesignBlockType>(e);
    return type != nullptr ? type->key : std::string();
  };
  const std::string key = keyOf(x);
  std::vector<ecs::Entity> out;
  for (const ecs::Entity child : db::DesignBlockUtils::getChildren(parent->value, entities, false, false)) {
    if (reg.allOf<Tag>(child) && keyOf(child) == key) out.push_back(child);
  }
  return out;
}

// A line-like block turns so that the dragged end points at the pointer
// (a flipped block the opposite way); siblings of its type that turn with
// it take the same angle. Returns the block's new first two local axes.
std::pair<glm::vec2, glm::vec2> turnTowardsPointer(entities::SceneEntitiesService& entities, ecs::Entity x,
                                                   const TransformDrag& d, glm::vec2 pointerInParent) {
  auto& reg = entities.registry;
  const auto* scaleOf = reg.tryGet<scene::Scale>(x);
  const glm::vec3 scale = scaleOf != nullptr ? scaleOf->value : glm::vec3(1.0f);
  const float side = (d.handle.x - 0.5f) * (scale.x < 0.0f ? -1.0f : 1.0f);
  const float o = side > 0.0f ? 1.0f : (side < 0.0f ? -1.0f : 0.0f);
  const float theta = std::atan2(o * pointerInParent.y, o * pointerInParent.x);
  const scene::EulerRotation rotation{{0.0f, 0.0f, theta}};
  std::vector<ecs::Entity> turned = siblingsInStep<db::SyncRotationInteractionWithSiblingsTag>(entities, x);
  if (turned.empty()) turned.push_back(x);
  for (const ecs::Entity e : turned) reg.emplaceOrReplace<scene::EulerRotation>(e, rotation);
  const glm::vec2 along{std::cos(theta), std::sin(theta)};
  return {scale.x * along, scale.y * glm::vec2(-along.y, along.x)};
}

// Siblings that keep x's size are scaled with it about the same anchor.
void scaleSiblings(entities::SceneEntitiesService& entities, db::DesignBlocksRegistry& blocks, ecs::Entity x,
                   glm::vec2 anchorLocal, bool round, float factor) {
  if (!std::isfinite(factor) || factor == 1.0f) return;
  for (const ecs::Entity sibling : siblingsInStep<db::SyncSizeInteractionWithSiblingsTag>(entities, x)) {
    if (sibling != x) layout::scale(entities, blocks, sibling, anchorLocal, false, round, factor);
  }
}

void resizeBlock(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, const TransformDrag& d,
                 const Reference& ref, ecs::Entity x, const BlockResize& r) {
  auto& reg = entities.registry;
  const bool initialRef = x == ref.entity && ref.useInitial;
  const auto* current = reg.tryGet<db::DesignBlockFrame>(x);
  const auto* localX = reg.tryGet<scene::LocalToParent>(x);
  if (current == nullptr || localX == nullptr) return;
  const db::DesignBlockFrame frame = initialRef ? ref.frame : *current;
  const glm::mat4 lx = initialRef ? ref.local : localX->value;
  const glm::mat4 toParentX = types::invertTransform(scene::getAncestorWorldMatrix(entities, x));
  const glm::vec2 pos{frame.origin.x, frame.origin.y};
  const glm::vec2 size{frame.dimensions.x, frame.dimensions.y};
  glm::vec2 a0{lx[0]};
  glm::vec2 a1{lx[1]};
  if (d.rotateWhileResizing) std::tie(a0, a1) = turnTowardsPointer(entities, x, d, linear(toParentX, r.pointerWorld));
  glm::vec2 s = r.scale;
  if (findOwningPage(entities, x) != ecs::nullEntity) {
    s = limitScaleToMovementConstraint(entities, db::LaidOutScene::duringPass(reg), x, r.anchorFraction, pos, size,
                                       d.keepAspectRatio, s);
  }
  const bool container = reg.anyOf<db::Group, db::Track>(x);
  const float now = current->dimensions.x;
  // The factor on top of what earlier updates of this drag applied.
  const float g = initialRef && now > 0.0f && size.x > 0.0f ? s.x / (now / size.x) : s.x;
  auto& blocks = services.get<db::DesignBlocksRegistry>();
  if (d.keepAspectRatio && (container || !initialRef)) {
    const glm::vec2 anchorLocal = apply(types::invertTransform(localX->value), apply(toParentX, r.anchorWorld));
    const float factor = initialRef ? g : s.x;
    if (std::isfinite(factor) && factor != 1.0f) {
      layout::scale(entities, blocks, x, anchorLocal, false, d.roundToWholeUnits, factor);
    }
    scaleSiblings(entities, blocks, x, anchorLocal, d.roundToWholeUnits, factor);
    return;
  }
  if (d.keepAspectRatio && std::isfinite(g) && g != 1.0f) layout::blocktypes::applyScale(blocks, entities, x, g);
  if (d.keepAspectRatio) {
    const glm::vec2 anchorLocal = apply(types::invertTransform(localX->value), apply(toParentX, r.anchorWorld));
    scaleSiblings(entities, blocks, x, anchorLocal, d.roundToWholeUnits, g);
  }
  glm::vec2 newSize = size * s;
  const glm::vec2 t{lx[3]};
  glm::vec2 newPos = pos - (t + a0 * (r.anchorFraction.x * newSize.x) + a1 * (r.anchorFraction.y * newSize.y) -
                            apply(toParentX, r.anchorWorld));
  if (d.roundToWholeUnits) {
    newPos = glm::round(newPos);
    newSize = glm::round(newSize);
  }
  writePosition(reg, x, newPos);
  writeSize(reg, x, size, newSize, d.keepAutoSizes);
  for (const ecs::Entity sibling : siblingsInStep<db::SyncSizeInteractionWithSiblingsTag>(entities, x)) {
    if (sibling == x) continue;
    writePosition(reg, sibling, newPos);
    writeSize(reg, sibling, size, newSize, d.keepAutoSizes);
  }
}

}  // namespace

void applyTransformDrag(core::ServiceRegistry& services, const TransformDrag& d) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const std::vector<ecs::Entity> selected = [&] {
    std::vector<ecs::Entity> out = d.targets;
    if (!out.empty()) return out;
    for (const ecs::Entity e : reg.view<selection::SelectedTag>(ecs::exclude<db::HiddenTag>)) out.push_back(e);
    return out;
  }();
  if (selected.empty()) return;
  // A single croppable block resized by cropping keeps its content in
  // place; the crop drag also ends itself on the last update.
  if (d.cropResize && selected.size() == 1) {
    if (db::DesignBlockUtils::isCroppable(entities, selected.front())) {
      resizeCropFrame(services.get<db::DesignBlocksRegistry>(), services.get<entities::MainEntitiesService>(), entities,
                      selected.front(), static_cast<DragState>(d.phase), d.currentPosition - d.startPosition, d.handle,
                      d.roundToWholeUnits, false);
    }
    return;
  }
  if (d.phase == 2) return;
  Reference ref;
  const ecs::Entity multi = findMultiSelection(entities);
  ref.entity = multi != ecs::nullEntity && d.targets.empty() ? multi : selected.front();
  ref.useInitial = ref.entity != multi && reg.allOf<InitialFrame, InitialLocalToWorld>(ref.entity);
  ref.parentWorld = scene::getAncestorWorldMatrix(entities, ref.entity);
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(ref.entity);
  const auto* local = reg.tryGet<scene::LocalToParent>(ref.entity);
  if (!ref.useInitial && (frame == nullptr || local == nullptr)) return;
  ref.frame = ref.useInitial ? reg.get<InitialFrame>(ref.entity).value : *frame;
  ref.local = ref.useInitial ? types::invertTransform(ref.parentWorld) * reg.get<InitialLocalToWorld>(ref.entity).value
                             : local->value;
  ref.size = {ref.frame.dimensions.x, ref.frame.dimensions.y};
  if (ref.size.x <= 0.0f || ref.size.y <= 0.0f) return;
  ref.screenToParent = types::invertTransform(d.worldToScreen * ref.parentWorld);
  const glm::vec2 pointer = apply(ref.screenToParent, d.currentPosition);
  const glm::vec2 n = glm::vec2(1.0f) - d.handle;
  const bool corner = !isCentred(d.handle.x) && !isCentred(d.handle.y);
  const glm::vec2 anchor = apply(ref.local, n * ref.size);
  const glm::vec2 diagonal = apply(ref.local, d.handle * ref.size) - anchor;
  const glm::vec2 v = pointer - anchor;
  glm::vec2 s = rawScale(d, ref, corner, v, diagonal);
  const auto& settings = getSingletonComponent<settings::QORSettings>(
      services.get<entities::MainEntitiesService>().registry);
  const float minimum = std::max(0.1f, settings.controlGizmo.blockScaleDownLimit) * rootPixelRatio(entities);
  s = applyMinimumSize(d, ref, s, minimum);
  const BlockResize r{s, apply(ref.parentWorld, anchor), n, linear(ref.parentWorld, v)};
  for (const ecs::Entity x : selected) resizeBlock(services, entities, d, ref, x, r);
}

}  // namespace qor::editor
