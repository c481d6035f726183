// Boolean combination: the outlines of several graphic or text blocks are
// folded with one path operation into the vector path of a new graphic
// block, which takes the look and the place of the lead block.
#include "api/qor_combine.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/path_ops.h"
#include "engine/gfx/svg_path.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/types/component_values.h"
#include "engine/render/block_outline_path.h"
#include "engine/types/appearance.h"

namespace qor {

namespace {

constexpr const char* kGraphicKey = "//velmar.qor/graphic";
constexpr const char* kTextKey = "//velmar.qor/text";

ecs::Entity parentOf(const ecs::Registry& registry, ecs::Entity entity) {
  const auto* parent = registry.tryGet<scene::Parent>(entity);
  return parent != nullptr && registry.valid(parent->value) ? parent->value : ecs::nullEntity;
}

ecs::Entity pageOf(const ecs::Registry& registry, ecs::Entity entity) {
  const auto* page = registry.tryGet<designblocks::PageRef>(entity);
  return page ? page->value : ecs::nullEntity;
}

// The first ancestor that is neither a group nor a track; the null entity
// when the walk runs out of parents. Bounded, so a cycle cannot hang it.
ecs::Entity containerOf(const ecs::Registry& registry, ecs::Entity block) {
  ecs::Entity current = parentOf(registry, block);
  for (std::size_t steps = registry.alive() + 1; current != ecs::nullEntity && steps > 0; --steps) {
    if (!registry.anyOf<designblocks::Group, designblocks::Track>(current)) return current;
    current = parentOf(registry, current);
  }
  return ecs::nullEntity;
}

// Effectively always on top (or bottom): the block's own flag or one of an
// ancestor's.
template <bool kTop>
bool effectiveFlag(const ecs::Registry& registry, ecs::Entity block) {
  ecs::Entity current = block;
  for (std::size_t steps = registry.alive() + 1; current != ecs::nullEntity && steps > 0; --steps) {
    if (const auto* props = registry.tryGet<designblocks::CommonDesignBlockProps>(current)) {
      if (kTop ? props->alwaysOnTop : props->alwaysOnBottom) return true;
    }
    current = parentOf(registry, current);
  }
  return false;
}

template <typename Component>
void copyIfPresent(ecs::Registry& registry, ecs::Entity from, ecs::Entity to) {
  if (const auto* value = registry.tryGet<Component>(from)) {
    const Component copy = *value;
    registry.emplaceOrReplace<Component>(to, copy);
  }
}

std::uint32_t childIndexOf(const ecs::Registry& registry, ecs::Entity parent, ecs::Entity child) {
  const auto* children = registry.tryGet<scene::Children>(parent);
  if (children == nullptr) return 0;
  const auto it = std::find(children->value.begin(), children->value.end(), child);
  return static_cast<std::uint32_t>(it - children->value.begin());
}

}  // namespace

PreconditionVerdict checkCombinable(QOR& api, const entities::SceneEntitiesService& entities,
                                    const std::vector<Block>& blocks) {
  if (blocks.size() < 2) return PreconditionVerdict::fail("Cannot combine fewer than two blocks.");
  const ecs::Registry& registry = entities.registry;
  for (const Block block : blocks) {
    if (auto error = isInvalid(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    if (auto error = checkPermission(api, block, "lifecycle/duplicate")) {
      return PreconditionVerdict::fail(std::move(*error));
    }
    const auto* type = registry.tryGet<designblocks::DesignBlockType>(toEntity(block));
    if (type == nullptr || (type->key != kGraphicKey && type->key != kTextKey)) {
      return PreconditionVerdict::fail("Block " + std::to_string(block) + " is not of a combinable type.");
    }
  }
  const ecs::Entity firstPage = pageOf(registry, toEntity(blocks.front()));
  for (const Block block : blocks) {
    if (pageOf(registry, toEntity(block)) != firstPage) {
      return PreconditionVerdict::fail("Blocks must be on the same page.");
    }
  }
  return PreconditionVerdict::pass();
}

QORResult<bool> QOR::isCombinable(const std::vector<Block>& blocks) {
  return checkCombinable(*this, getServices().get<entities::SceneEntitiesService>(), blocks).passed;
}

QORResult<Block> QOR::combine(const std::vector<Block>& blocks, types::BooleanOperation operation) {
  auto& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  auto verdict = checkCombinable(*this, entities, blocks);
  if (verdict.error) return std::move(*verdict.error);
  if (verdict.reason) return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", *verdict.reason}});

  // The lead block's place is found among the descendants of the first
  // block's container. An input that the walk cannot meet would be
  // destroyed without taking part, so such lists are refused up front.
  const ecs::Entity container = containerOf(registry, toEntity(blocks.front()));
  if (container == ecs::nullEntity) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", std::string("Blocks must be attached to a parent.")}});
  }
  std::vector<ecs::Entity> walk;
  designblocks::DesignBlockUtils::collectChildren(container, entities, true, false, walk);
  const std::vector<ecs::Entity> inputs = toEntities(blocks);
  const std::unordered_set<ecs::Entity> listed(inputs.begin(), inputs.end());
  std::vector<ecs::Entity> order;
  std::unordered_set<ecs::Entity> seen;
  for (const ecs::Entity entity : walk) {
    if (listed.contains(entity) && seen.insert(entity).second) order.push_back(entity);
  }
  if (order.size() != listed.size()) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", std::string("Blocks must be inside the same container.")}});
  }
  std::stable_partition(order.begin(), order.end(),
                        [&](ecs::Entity e) { return effectiveFlag<false>(registry, e); });
  std::stable_partition(order.begin(), order.end(), [&](ecs::Entity e) { return effectiveFlag<true>(registry, e); });
  const auto value = static_cast<std::uint32_t>(operation);
  if (value >= 2) std::reverse(order.begin(), order.end());
  const ecs::Entity lead = order.front();

  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);

  for (const ecs::Entity entity : order) {
    // Text blocks are not combined yet (a text lead would give the result
    // the colour of its text): each counts as still loading its font.
    if (registry.allOf<designblocks::Text>(entity)) {
      return Error(ErrorId::BLOCK_COMBINE_TEXT_FONT_LOADING, {{"id", static_cast<std::int64_t>(entity)}});
    }
  }
  // An outline needs a laid-out frame (implicit updates may be off).
  for (const ecs::Entity entity : order) {
    if (!registry.allOf<designblocks::DesignBlockFrame>(entity)) {
      return Error(ErrorId::BLOCK_NOT_LAID_OUT_FOR_SCENE, {{"id", static_cast<std::int64_t>(entity)}});
    }
  }

  const gfx::PathOp op = static_cast<gfx::PathOp>(value < 4 ? value : 2);
  gfx::Path accumulated = render::PathUtils::blockOutlinePath(services, lead);
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (auto result = gfx::pathOp(accumulated, render::PathUtils::blockOutlinePath(services, order[i]), op)) {
      accumulated = std::move(*result);
    }
  }
  if (accumulated.isEmpty()) return Error(ErrorId::BLOCK_RESULT_EMPTY_SHAPE);

  const gfx::Rect bounds = accumulated.bounds();
  {
    glm::mat3 move(1.0f);
    move[2] = glm::vec3(-bounds.left, -bounds.top, 1.0f);
    accumulated.transform(move);
  }
  const float width = bounds.right - bounds.left;
  const float height = bounds.bottom - bounds.top;

  const ecs::Entity shape = toEntity(createShape("//velmar.qor/shape/vector_path").value());
  const std::string pathData = gfx::toSvgPathData(accumulated);
  registry.patch<designblocks::VectorPath>(shape, [&](designblocks::VectorPath& props) {
    props.path = pathData;
    props.width = width;
    props.height = height;
  });
  const Block graphic = create(kGraphicKey).value();
  const ecs::Entity graphicEntity = toEntity(graphic);
  const auto destroyAll = [&](std::initializer_list<ecs::Entity> extra) {
    designblocks::DesignBlockActions::destroyBlock(services, graphicEntity);
    for (const ecs::Entity entity : extra) {
      if (registry.valid(entity)) designblocks::DesignBlockActions::destroyBlock(services, entity);
    }
  };
  if (auto result = setShape(graphic, toBlock(shape)); !result.hasValue()) {
    designblocks::DesignBlockActions::destroyBlock(services, graphicEntity);
    return result.error();
  }

  // Text leads never get here (see above); the result copies the lead's fill.
  auto fill = getFill(toBlock(lead));
  if (!fill.hasValue()) {
    destroyAll({});
    return fill.error();
  }
  auto fillCopy = duplicate(fill.value(), true);
  if (!fillCopy.hasValue()) {
    destroyAll({});
    return fillCopy.error();
  }
  if (auto result = setFill(graphic, fillCopy.value()); !result.hasValue()) {
    destroyAll({toEntity(fillCopy.value())});
    return result.error();
  }

  copyIfPresent<types::BlendMode>(registry, lead, graphicEntity);
  copyIfPresent<types::DropShadow>(registry, lead, graphicEntity);
  copyIfPresent<types::Opacity>(registry, lead, graphicEntity);
  copyIfPresent<types::Stroke>(registry, lead, graphicEntity);

  if (auto effects = getEffects(toBlock(lead)); effects.hasValue()) {
    for (const Block effect : effects.value()) {
      // An effect that cannot be copied or appended is left out.
      auto copy = duplicate(effect, true);
      if (!copy.hasValue()) continue;
      if (!appendEffect(graphic, copy.value()).hasValue() && registry.valid(toEntity(copy.value()))) {
        designblocks::DesignBlockActions::destroyBlock(services, toEntity(copy.value()));
      }
    }
  }
  if (auto blur = getBlur(toBlock(lead)); blur.hasValue() && isValid(blur.value())) {
    if (auto copy = duplicate(blur.value(), true); copy.hasValue()) {
      if (!setBlur(graphic, copy.value()).hasValue() && registry.valid(toEntity(copy.value()))) {
        designblocks::DesignBlockActions::destroyBlock(services, toEntity(copy.value()));
      }
    }
  }

  copyIfPresent<designblocks::DesignBlockScopes>(registry, lead, graphicEntity);
  copyIfPresent<designblocks::PlaceholderBehavior>(registry, lead, graphicEntity);

  std::optional<double> start;
  std::optional<double> end;
  for (const ecs::Entity entity : order) {
    const auto* offset = registry.tryGet<designblocks::TimeOffset>(entity);
    if (offset == nullptr) continue;
    start = start ? std::min(*start, offset->value) : offset->value;
    if (const auto* duration = registry.tryGet<designblocks::Duration>(entity)) {
      const double blockEnd = offset->value + duration->value;
      end = end ? std::max(*end, blockEnd) : blockEnd;
    }
  }
  if (end) {
    registry.emplaceOrReplace<designblocks::TimeOffset>(graphicEntity, designblocks::TimeOffset{*start});
    registry.emplaceOrReplace<designblocks::Duration>(graphicEntity, designblocks::Duration{*end - *start});
  }

  auto parent = getParent(toBlock(lead));
  if (!parent.hasValue()) {
    destroyAll({});
    return parent.error();
  }
  const std::uint32_t index = childIndexOf(registry, toEntity(parent.value()), lead);
  if (auto result = insertChild(parent.value(), graphic, index); !result.hasValue()) {
    destroyAll({});
    return result.error();
  }
  registry.emplaceOrReplace<layout::Position>(graphicEntity, layout::Position(bounds.left, bounds.top));
  registry.emplaceOrReplace<layout::Size>(graphicEntity, layout::Size(width, height));

  for (const Block block : blocks) {
    if (!isValid(block)) continue;
    if (checkPermission(*this, block, "lifecycle/destroy")) continue;
    (void)destroy(block);
  }
  return graphic;
}

}  // namespace qor
