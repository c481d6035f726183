/*
 * Merges several graphic and text blocks into one new graphic by boolean path operations. combine
 * validates the list, fixes the order, settles the layout and folds the outlines before it creates
 * anything; the first block in that order, the lead, then supplies fill, look, parent and child
 * index. The helpers that fill and place the graphic destroy it themselves when they fail, so
 * combine only has to return their error. The input blocks are removed at the very end, since the
 * lead is read until then and a failed combination must leave them in place.
 */
#include "engine/operations/block_combination.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include <glm/mat3x3.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/block_blur.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/block_effects.h"
#include "engine/operations/block_fill.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_shapes.h"
#include "engine/operations/tree_reads.h"
#include "engine/types/appearance.h"

namespace qor::operations {

namespace {

using ecs::Entity;

// These are the type keys that checkCombinable accepts; the graphic key is also the type of the
// block that gets created.
constexpr const char* kGraphicKey = "//velmar.qor/graphic";
constexpr const char* kTextKey = "//velmar.qor/text";

Entity liveParentOf(const ecs::Registry& registry, Entity entity) {
  // A missing parent and a parent that no longer exists both give the null entity, so the upward
  // walks need just one stop condition.
  const auto* parent = registry.tryGet<scene::Parent>(entity);
  return parent != nullptr && registry.valid(parent->value) ? parent->value : ecs::nullEntity;
}

// The first ancestor that is neither a group nor a track; the null entity
// when the walk runs out of parents. Bounded, so a cycle cannot hang it.
Entity containerOf(const ecs::Registry& registry, Entity block) {
  Entity current = liveParentOf(registry, block);
  // A chain without a cycle cannot hold more entities than are alive, so the limit never cuts off
  // a proper walk. For a block in a group in a track on a page, the walk passes the group and the
  // track and returns the page.
  for (std::size_t steps = registry.alive() + 1; current != ecs::nullEntity && steps > 0; --steps) {
    if (!registry.anyOf<designblocks::Group, designblocks::Track>(current)) return current;
    current = liveParentOf(registry, current);
  }
  return ecs::nullEntity;
}

// Effectively always on top (or bottom): the block's own flag or one of an
// ancestor's.
template <bool kTop>
bool effectiveFlag(const ecs::Registry& registry, Entity block) {
  // Unlike containerOf, the walk begins at the block itself, so its own flag counts as well. An
  // entity without common properties is passed over and does not end the walk.
  Entity current = block;
  for (std::size_t steps = registry.alive() + 1; current != ecs::nullEntity && steps > 0; --steps) {
    if (const auto* props = registry.tryGet<designblocks::CommonDesignBlockProps>(current)) {
      if (kTop ? props->alwaysOnTop : props->alwaysOnBottom) return true;
    }
    current = liveParentOf(registry, current);
  }
  return false;
}

template <typename Component>
void copyIfPresent(ecs::Registry& registry, Entity from, Entity to) {
  if (const auto* value = registry.tryGet<Component>(from)) {
    // The value is copied out before the write, because adding a component of the same type can
    // move the storage that the pointer refers to. If the source lacks the component, the target
    // keeps whatever it has.
    const Component copy = *value;
    registry.emplaceOrReplace<Component>(to, copy);
  }
}

std::uint32_t childIndexOf(const ecs::Registry& registry, Entity parent, Entity child) {
  const auto* children = registry.tryGet<scene::Children>(parent);
  if (children == nullptr) return 0;
  // The result is the zero-based place in the list, so b in [a, b, c] gives 1. A child that is not
  // listed gives the list's length, here 3, which is the place after the last child.
  const auto it = std::find(children->value.begin(), children->value.end(), child);
  return static_cast<std::uint32_t>(it - children->value.begin());
}

Error preconditionFailed(const char* reason) {
  // Gives refusals found while ordering the same error id and reason field that combine uses for
  // the verdict of checkCombinable.
  return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", std::string(reason)}});
}

// The blocks in the order they are combined: as met among the descendants
// of the first block's container, always-on-bottom ones first and
// always-on-top ones last, reversed for Union and XOR. An input that the
// walk cannot meet would be destroyed without taking part, so such lists
// are refused.
Result<std::vector<Entity>> combinationOrder(const entities::SceneEntitiesService& entities,
                                             const std::vector<Entity>& blocks, types::BooleanOperation operation) {
  const ecs::Registry& registry = entities.registry;
  // The first listed block alone determines the container; the others are accepted if the walk
  // below meets them, however deeply they are nested in groups.
  const Entity container = containerOf(registry, blocks.front());
  if (container == ecs::nullEntity) return preconditionFailed("Blocks must be attached to a parent.");
  std::vector<Entity> walk;
  designblocks::DesignBlockUtils::collectChildren(container, entities, true, false, walk);
  // Using a set means a block listed twice counts once, and the size comparison further down is
  // between distinct blocks.
  const std::unordered_set<Entity> listed(blocks.begin(), blocks.end());
  std::vector<Entity> order;
  std::unordered_set<Entity> seen;
  for (const Entity entity : walk) {
    // The insertion into seen succeeds only the first time, so an entity that the walk reports
    // again is not combined twice.
    if (listed.contains(entity) && seen.insert(entity).second) order.push_back(entity);
  }
  // A smaller order means some listed block lies outside the container. With A and B on one page
  // and C elsewhere, the walk finds two of three and the list is refused.
  if (order.size() != listed.size()) return preconditionFailed("Blocks must be inside the same container.");
  std::stable_partition(order.begin(), order.end(), [&](Entity e) { return effectiveFlag<false>(registry, e); });
  std::stable_partition(order.begin(), order.end(), [&](Entity e) { return effectiveFlag<true>(registry, e); });
  // Reversal also changes the lead, because combine takes the front of this list: [A, B, C]
  // becomes [C, B, A], and C then supplies the fill, the look and the place of the result.
  if (static_cast<std::uint32_t>(operation) >= 2) std::reverse(order.begin(), order.end());
  return order;
}

// A text gives its glyph outline once it is resolved; until then it counts
// as still loading its font. An outline needs a laid-out frame (implicit
// updates may be off).
std::optional<Error> checkOutlinable(const designblocks::LaidOutScene& laidOut, const ecs::Registry& registry,
                                     const std::vector<Entity>& order) {
  // All texts are examined before any layout state, so a text that is still unresolved is reported
  // as such even when an earlier block in the order has no frame.
  for (const Entity entity : order) {
    if (registry.allOf<designblocks::Text>(entity) && !registry.allOf<designblocks::ResolvedTextData>(entity)) {
      return Error(ErrorId::BLOCK_COMBINE_TEXT_FONT_LOADING, {{"id", static_cast<std::int64_t>(entity)}});
    }
  }
  for (const Entity entity : order) {
    if (!laidOut.laidOut(entity)) {
      return Error(ErrorId::BLOCK_NOT_LAID_OUT_FOR_SCENE, {{"id", static_cast<std::int64_t>(entity)}});
    }
  }
  return std::nullopt;
}

// The outlines folded in order; an operation that fails leaves the path so
// far.
gfx::Path foldOutlines(core::ServiceRegistry& services, const std::vector<Entity>& order,
                       types::BooleanOperation operation, BlockOutlineFn outlineOf) {
  const auto value = static_cast<std::uint32_t>(operation);
  // The cast relies on both enumerations using the same numbers for the values 0 to 3; a higher
  // value is replaced by 2 and so never reaches the path library.
  const gfx::PathOp op = static_cast<gfx::PathOp>(value < 4 ? value : 2);
  // Needs a non-empty order, which combinationOrder provides: the listed blocks are not empty and
  // each of them has been found.
  gfx::Path accumulated = outlineOf(services, order.front());
  for (std::size_t i = 1; i < order.size(); ++i) {
    // The accumulated path is always the left operand, so the order matters for operations that
    // are not symmetric. When an operation gives no result, that block's outline is left out and
    // the next one continues with the unchanged path.
    if (auto result = gfx::pathOp(accumulated, outlineOf(services, order[i]), op)) accumulated = std::move(*result);
  }
  return accumulated;
}

// A new graphic block with a vector path shape of the path, moved to its
// own origin. The shape and graphic types are always registered.
Result<Entity> createPathGraphic(core::ServiceRegistry& services, gfx::Path path, const gfx::Rect& bounds) {
  glm::mat3 move(1.0f);
  // Matrices are indexed by column here, so the third column holds the translation. For bounds
  // from (40, 25) to (140, 75) the corner (40, 25) moves to (0, 0) and the shape gets width 100
  // and height 50; placeAtLead later puts the offset back as the block's position.
  move[2] = glm::vec3(-bounds.left, -bounds.top, 1.0f);
  path.transform(move);
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Either block is refused when the scene's block budget has no room.
  QOR_TRY(const Entity shape,
          createRenderBlock(services, "//velmar.qor/shape/vector_path", ErrorId::BLOCK_UNKNOWN_SHAPE_TYPE));
  // Must be produced after the transform above, since the stored path is expected to start at the
  // shape's own origin.
  const std::string pathData = gfx::toSvgPathData(path);
  registry.patch<designblocks::VectorPath>(shape, [&](designblocks::VectorPath& props) {
    props.path = pathData;
    props.width = bounds.right - bounds.left;
    props.height = bounds.bottom - bounds.top;
  });
  auto made = createBlock(services, kGraphicKey);
  if (!made.hasValue()) {
    // The shape is not attached to any block yet, so it has to be removed explicitly when the
    // graphic cannot be created.
    designblocks::DesignBlockActions::destroyBlock(services, shape);
    return std::move(made).error();
  }
  const Entity graphic = made.value();
  if (auto result = setShape(services, graphic, shape); !result.hasValue()) {
    designblocks::DesignBlockActions::destroyBlock(services, graphic);
    return std::move(result).error();
  }
  return graphic;
}

// The colour of a text's first character: the colour of the run that
// starts it, else the text's own colour.
types::Color firstCharacterColor(const ecs::Registry& registry, Entity text) {
  // Requires a Text component, which copyFill has tested before it comes here.
  for (const designblocks::TextRunProps& run : registry.get<designblocks::Text>(text).textRuns) {
    // The end of a run is exclusive: a coloured run from 0 to 5 covers the first character, one
    // from 3 to 8 does not. A run that covers it without a colour is passed over, and the search
    // goes on before falling back to the text's own colour.
    if (run.runStart <= 0 && run.runEnd > 0 && run.color) return *run.color;
  }
  const auto* own = registry.tryGet<types::FillColor>(text);
  // A text without a colour component gets the default value of FillColor.
  return own != nullptr ? own->value : types::FillColor{}.value;
}

// A text lead gives the graphic a solid fill in the colour of its first
// character; on failure the graphic goes.
std::optional<Error> fillWithTextColor(core::ServiceRegistry& services, Entity lead, Entity graphic) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const types::Color color = firstCharacterColor(registry, lead);
  auto fill = createFill(services, "//velmar.qor/fill/color");
  if (!fill.hasValue()) {
    designblocks::DesignBlockActions::destroyBlock(services, graphic);
    return std::move(fill).error();
  }
  // The colour is written before the fill is attached, so the graphic never carries this fill with
  // its initial colour.
  registry.patch<designblocks::SolidColor>(fill.value(), [&](designblocks::SolidColor& solid) { solid.value = color; });
  if (auto result = setFill(services, graphic, fill.value()); !result.hasValue()) {
    designblocks::DesignBlockActions::destroyBlock(services, graphic);
    // A fill that could not be attached belongs to no block, so it is destroyed separately from
    // the graphic.
    designblocks::DesignBlockActions::destroyBlock(services, fill.value());
    return std::move(result).error();
  }
  return std::nullopt;
}

// The graphic takes a copy of the lead's fill; on failure the graphic (and
// the copy) go.
std::optional<Error> copyFill(core::ServiceRegistry& services, Entity lead, Entity graphic) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto destroyAll = [&](std::initializer_list<Entity> extra) {
    designblocks::DesignBlockActions::destroyBlock(services, graphic);
    for (const Entity entity : extra) {
      // The test runs after the graphic is gone, so an entity that disappeared along with it is
      // not destroyed a second time.
      if (registry.valid(entity)) designblocks::DesignBlockActions::destroyBlock(services, entity);
    }
  };
  // Texts branch off here because their colour comes from the runs or the text's own colour
  // component, not from the fill block read below.
  if (registry.allOf<designblocks::Text>(lead)) return fillWithTextColor(services, lead, graphic);
  auto fill = getFill(services, lead);
  if (!fill.hasValue()) {
    destroyAll({});
    return std::move(fill).error();
  }
  // The graphic gets a fill of its own instead of sharing one with the lead, which combine
  // normally destroys afterwards.
  auto fillCopy = duplicate(services, fill.value(), true);
  if (!fillCopy.hasValue()) {
    destroyAll({});
    return std::move(fillCopy).error();
  }
  if (auto result = setFill(services, graphic, fillCopy.value()); !result.hasValue()) {
    destroyAll({fillCopy.value()});
    return std::move(result).error();
  }
  return std::nullopt;
}

// The lead's look: blend mode, shadow, opacity, stroke, copies of its
// effects and blur (each left out when it cannot be copied or attached),
// scopes and placeholder behaviour.
void copyLook(core::ServiceRegistry& services, Entity lead, Entity graphic) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  copyIfPresent<types::BlendMode>(registry, lead, graphic);
  copyIfPresent<types::DropShadow>(registry, lead, graphic);
  copyIfPresent<types::Opacity>(registry, lead, graphic);
  copyIfPresent<types::Stroke>(registry, lead, graphic);
  // Effects are appended in the order in which they were read, which keeps the lead's sequence. A
  // lead that gives no effect list is simply skipped, as nothing in this function makes the
  // combination fail.
  if (auto effects = getEffects(services, lead); effects.hasValue()) {
    for (const Entity effect : effects.value()) {
      auto copy = duplicate(services, effect, true);
      if (!copy.hasValue()) continue;
      // A copy that cannot be attached would remain as a block without an owner, so it is removed;
      // the blur below is treated the same way.
      if (!appendEffect(services, graphic, copy.value()).hasValue() && registry.valid(copy.value())) {
        designblocks::DesignBlockActions::destroyBlock(services, copy.value());
      }
    }
  }
  const auto& entities = services.get<entities::SceneEntitiesService>();
  // getBlur can return an id that no longer refers to a block, so the id is checked before it is
  // duplicated.
  if (auto blur = getBlur(services, lead); blur.hasValue() && !scene::unknownBlockError(entities, blur.value())) {
    if (auto copy = duplicate(services, blur.value(), true); copy.hasValue()) {
      if (!setBlur(services, graphic, copy.value()).hasValue() && registry.valid(copy.value())) {
        designblocks::DesignBlockActions::destroyBlock(services, copy.value());
      }
    }
  }
  // Scopes are copied after the effects and the blur because setBlur checks the graphic's own
  // scopes; restrictions taken from the lead earlier could make it refuse.
  copyIfPresent<designblocks::DesignBlockScopes>(registry, lead, graphic);
  copyIfPresent<designblocks::PlaceholderBehavior>(registry, lead, graphic);
}

// The graphic spans from the earliest start to the latest end of the timed
// blocks (only when one of them has a duration).
void spanTiming(ecs::Registry& registry, const std::vector<Entity>& order, Entity graphic) {
  std::optional<double> start;
  std::optional<double> end;
  for (const Entity entity : order) {
    const auto* offset = registry.tryGet<designblocks::TimeOffset>(entity);
    // A duration without a time offset is ignored, since there is no start to count it from.
    if (offset == nullptr) continue;
    // A block with an offset but no duration can still move the start. Offsets 2 and 1 with
    // durations 3 and 6 give start 1 and end 7; a further block at offset 0 without a duration
    // changes the start to 0 and leaves the end at 7.
    start = start ? std::min(*start, offset->value) : offset->value;
    if (const auto* duration = registry.tryGet<designblocks::Duration>(entity)) {
      const double blockEnd = offset->value + duration->value;
      end = end ? std::max(*end, blockEnd) : blockEnd;
    }
  }
  // An end is recorded only after a start in the same pass, so start holds a value whenever end
  // does. Without any end the graphic's timing stays as it was created.
  if (end) {
    registry.emplaceOrReplace<designblocks::TimeOffset>(graphic, designblocks::TimeOffset{*start});
    registry.emplaceOrReplace<designblocks::Duration>(graphic, designblocks::Duration{*end - *start});
  }
}

// The graphic goes where the lead is under its parent, at the path's box;
// on failure the graphic goes.
std::optional<Error> placeAtLead(core::ServiceRegistry& services, Entity lead, Entity graphic,
                                 const gfx::Rect& bounds) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  auto parent = getParent(services, lead);
  if (!parent.hasValue()) {
    designblocks::DesignBlockActions::destroyBlock(services, graphic);
    return std::move(parent).error();
  }
  // Read while the lead is still among the children, so the graphic is inserted at the lead's
  // current index. This is one reason why the inputs are destroyed later.
  const std::uint32_t index = childIndexOf(registry, parent.value(), lead);
  if (auto result = insertChild(services, parent.value(), graphic, index); !result.hasValue()) {
    designblocks::DesignBlockActions::destroyBlock(services, graphic);
    return std::move(result).error();
  }
  // Written after the insertion, so these values replace any position or size the graphic has by
  // then. They are the bounds taken before the path was moved to its origin.
  registry.emplaceOrReplace<layout::Position>(graphic, layout::Position(bounds.left, bounds.top));
  registry.emplaceOrReplace<layout::Size>(graphic,
                                          layout::Size(bounds.right - bounds.left, bounds.bottom - bounds.top));
  return std::nullopt;
}

}  // namespace

PreconditionVerdict checkCombinable(core::ServiceRegistry& services, const std::vector<Entity>& blocks) {
  // Counts list entries, not distinct blocks.
  if (blocks.size() < 2) return PreconditionVerdict::fail("Cannot combine fewer than two blocks.");
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  for (const Entity block : blocks) {
    // The existence check cannot be left to checkScope, which passes at once when scope
    // enforcement is off.
    if (auto error = scene::unknownBlockError(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    if (auto error = checkScope(services, block, "lifecycle/duplicate")) {
      return PreconditionVerdict::fail(std::move(*error));
    }
    const std::string type = typeKeyOf(registry, block);
    if (type != kGraphicKey && type != kTextKey) {
      return PreconditionVerdict::fail("Block " + std::to_string(static_cast<std::uint32_t>(block)) +
                                       " is not of a combinable type.");
    }
  }
  // Pages are compared in a second loop, when every listed block is known to exist and to have an
  // accepted type.
  const Entity firstPage = pageOf(registry, blocks.front());
  for (const Entity block : blocks) {
    if (pageOf(registry, block) != firstPage) return PreconditionVerdict::fail("Blocks must be on the same page.");
  }
  return PreconditionVerdict::pass();
}

Result<Entity> combine(core::ServiceRegistry& services, const std::vector<Entity>& blocks,
                       types::BooleanOperation operation, BlockOutlineFn outlineOf) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  auto verdict = checkCombinable(services, blocks);
  // A verdict carries either a complete error, returned unchanged, or just a reason text, which is
  // wrapped in the precondition error.
  if (verdict.error) return std::move(*verdict.error);
  if (verdict.reason) return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", *verdict.reason}});
  auto order = combinationOrder(entities, blocks, operation);
  if (!order) return std::move(order).error();
  const Entity lead = order->front();

  // Outlines and frames depend on a finished layout, so the update must come before
  // checkOutlinable and the folding.
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  if (auto error = checkOutlinable(designblocks::LaidOutScene(fresh, registry), registry, *order)) {
    return std::move(*error);
  }
  gfx::Path path = foldOutlines(services, *order, operation, outlineOf);
  // Intersecting two outlines that do not touch ends here, for example. Nothing has been created
  // so far, so there is nothing to undo.
  if (path.isEmpty()) return Error(ErrorId::BLOCK_RESULT_EMPTY_SHAPE);
  // The bounds must be taken before the path is moved into createPathGraphic.
  const gfx::Rect bounds = path.bounds();

  auto graphic = createPathGraphic(services, std::move(path), bounds);
  if (!graphic) return std::move(graphic).error();
  if (auto error = copyFill(services, lead, *graphic)) return std::move(*error);
  copyLook(services, lead, *graphic);
  spanTiming(registry, *order, *graphic);
  if (auto error = placeAtLead(services, lead, *graphic, bounds)) return std::move(*error);

  for (const Entity block : blocks) {
    // A block may already be gone, either because it was listed twice or because it went together
    // with one destroyed earlier in this loop.
    if (scene::unknownBlockError(entities, block)) continue;
    // A block whose scopes forbid destruction stays in the scene beside the new graphic; this does
    // not turn the finished combination into an error.
    if (checkScope(services, block, "lifecycle/destroy")) continue;
    (void)destroy(services, block);
  }
  return *graphic;
}

}  // namespace qor::operations
