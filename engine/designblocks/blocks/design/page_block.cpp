/*
 * Gives a page entity its components and its default fill, stroke and shape, then does the page's
 * recurring work in two passes. The update pass numbers the page, keeps its duration and turns its
 * margins into a plan, from which come the decoration blocks and the layout margin; the postLayout
 * pass uses the laid-out frame to size margin holes and titles. addComponents has to run before
 * createDefaultRenderBlocks, which patches components added there. Tracker services remember what
 * is still current; each is optional, and without one the work is simply done again. Components
 * that have listeners are compared before they are written, so an unchanged page wakes nobody.
 */
#include "engine/designblocks/blocks/design/page_block.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/children_with.h"
#include "engine/designblocks/base/default_stroke.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/designblocks/base/timing.h"
#include "engine/designblocks/blocks/decorations/page_decorations.h"
#include "engine/designblocks/blocks/decorations/page_decorations_record.h"
#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/designblocks/blocks/decorations/page_title.h"
#include "engine/designblocks/blocks/decorations/page_title_block.h"
#include "engine/designblocks/blocks/decorations/page_title_rotation.h"
#include "engine/designblocks/blocks/decorations/page_world_scale.h"
#include "engine/designblocks/blocks/design/graphic_design_block.h"
#include "engine/designblocks/blocks/design/page_duration_tracker.h"
#include "engine/designblocks/blocks/design/page_number_tracker.h"
#include "engine/designblocks/blocks/design/page_placement.h"
#include "engine/designblocks/blocks/design/page_work_marks.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"

namespace qor::designblocks {

namespace {

// Keeps a value the entity already has and adds `value` only where there is none. The
// emplaceOrReplace calls used beside it reset the component instead, so the choice between the two
// decides what survives a repeated call.
template <typename T>
void addPageDefault(ecs::Registry& reg, Entity entity, T value = T{}) {
  reg.getOrEmplace<T>(entity, std::move(value));
}

// Empty while the block has no frame, so callers must cope with a page that was not laid out yet.
std::optional<glm::vec2> frameSizeOf(const ecs::Registry& reg, Entity block) {
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  if (frame == nullptr) return std::nullopt;
  return glm::vec2(frame->dimensions.x, frame->dimensions.y);
}

}  // namespace

// On an entity that already has some of these, the fill, shape and drop shadow are kept, while the
// blur, effects, duration and playback state go back to their start values.
void PageBlock::addComponents(SceneEntitiesService& entities, Entity page) const {
  auto& reg = entities.registry;
  addPageDefault<PageTag>(reg, page);
  reg.emplaceOrReplace<DesignBlockKind>(page, DesignBlockKind{"page"});
  // A page refers to itself. Its decoration blocks get a PageRef to the same page, so one lookup
  // finds the page from either.
  reg.emplaceOrReplace<PageRef>(page, PageRef{page});
  // Enabled but without a render block: createDefaultRenderBlocks puts the fill entity in, and its
  // patch needs this component to be there.
  addPageDefault(reg, page, Fill{true, ecs::nullEntity});
  addPageDefault(reg, page, DesignBlockShape{});
  addPageDefault(reg, page, types::DropShadow{});
  reg.emplaceOrReplace<editor::CornerHandleBehavior>(page, editor::CornerHandleBehavior{1});
  reg.emplaceOrReplace<editor::EdgeHandleBehavior>(page, editor::EdgeHandleBehavior{0, 0, true});
  reg.emplaceOrReplace<DesignBlockEffectsStack>(page);
  reg.emplaceOrReplace<Blur>(page, Blur{true, ecs::nullEntity});
  // Only a start value; updateNow replaces it as soon as computePageDuration gives something else.
  reg.emplaceOrReplace<Duration>(page, Duration{5.0});
  addPageDefault<PageDurationSourceTag>(reg, page);
  reg.emplaceOrReplace<PlaceholderControls>(page);
  reg.emplaceOrReplace<PlaybackTime>(page);
  PlaybackControl playback;
  playback.looping = true;
  playback.speed = 1.0f;
  playback.volume = 1.0f;
  playback.muted = false;
  reg.emplaceOrReplace<PlaybackControl>(page, playback);
}

void PageBlock::createDefaultRenderBlocks(core::ServiceRegistry& services, Entity page,
                                          RenderBlockCreationContext& context) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;

  const Entity fill = context.generateRenderBlock(kColorFillTypeKey, page);
  // Makes sure the colour exists before it is patched, whether or not the generated block came
  // with one.
  reg.getOrEmplace<SolidColor>(fill);
  reg.patch<SolidColor>(fill, [](SolidColor& color) { color.value = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f); });
  reg.patch<Fill>(page, [fill](Fill& value) { value.value = fill; });

  reg.emplaceOrReplace<types::Stroke>(page, createDefaultStroke(entities));

  // Takes the first selected page the view yields, or null when no page is selected. With several
  // selected, the order of the view decides.
  Entity selectedPage = ecs::nullEntity;
  for (const Entity candidate : reg.view<selection::SelectedTag, PageTag>()) {
    selectedPage = candidate;
    break;
  }
  // While this tag is on the page, updateNow calls placeNewPage. The selected page is noted now
  // because the selection may be another one by then.
  reg.emplaceOrReplace<NeedsFreeLayoutAutoPositionTag>(page, NeedsFreeLayoutAutoPositionTag{selectedPage});

  const Entity shape = context.generateRenderBlock(kRectShapeTypeKey, page);
  reg.patch<DesignBlockShape>(page, [shape](DesignBlockShape& value) { value.value = shape; });
}

namespace {

// Scales the lengths a page holds in its own props: with a factor of 2, a margin of 10 becomes 20
// and a grid spacing of 5 becomes 10. marginScale is left as it is. An entity without Page props
// is passed over.
void scalePageLengths(SceneEntitiesService& entities, Entity page, float factor) {
  if (!entities.registry.allOf<Page>(page)) return;
  entities.registry.patch<Page>(page, [factor](Page& props) {
    props.margin *= factor;
    props.guides.gridSpacingX *= factor;
    props.guides.gridSpacingY *= factor;
  });
}

// Refuses NaN, infinities, zero and negative factors. A zero would wipe out the margins and the
// grid spacing, and no later factor could bring them back.
bool usableFactor(float factor) { return std::isfinite(factor) && factor > 0.0f; }

}  // namespace

void PageBlock::applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity page,
                                  float factor) const {
  // Checked before the base class runs, so that the block and its page lengths are either both
  // scaled or both left alone.
  if (!usableFactor(factor)) return;
  IDesignBlock::applyUniformScale(registry, entities, page, factor);
  scalePageLengths(entities, page, factor);
}

void PageBlock::applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity page,
                           float factor) const {
  // The same guard and order as in applyUniformScale; the base call differs, the page's own
  // lengths are scaled alike.
  if (!usableFactor(factor)) return;
  IDesignBlock::applyScale(registry, entities, page, factor);
  scalePageLengths(entities, page, factor);
}

namespace {

// ---------------------------------------------------------------------------
// Per-frame update steps

// The 1-based number of the page among the pages of its parent. The pages
// of a parent are numbered again, all at once, only when that parent's list
// of children, or the parent links or page marks of its blocks, changed
// since the page was numbered (with a tracker).
std::int32_t numberPage(ecs::Registry& reg, PageNumberTracker* tracker, Entity page) {
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(page);
  // A page without a parent counts as page 1 and is given no PageSortIndex.
  if (parent == nullptr) return 1;
  if (tracker != nullptr) tracker->connect(reg);
  // The stored index starts at 0, the returned number at 1. Without a tracker a stored index is
  // not relied on, and the siblings are walked on each call.
  if (const auto* index = std::as_const(reg).tryGet<PageSortIndex>(page);
      index != nullptr && tracker != nullptr && tracker->upToDate(page, parent->value)) {
    return index->index + 1;
  }
  if (const auto* children = std::as_const(reg).tryGet<scene::Children>(parent->value)) {
    // Only valid children with a PageTag take a number: for the children page A, a text, page B,
    // the indices are A 0 and B 1, and the call for B returns 2.
    std::int32_t i = 0;
    for (const Entity child : children->value) {
      if (!reg.valid(child) || !reg.allOf<PageTag>(child)) continue;
      // Written only when it changes: a write would wake its listeners.
      if (const auto* index = std::as_const(reg).tryGet<PageSortIndex>(child); index == nullptr || index->index != i) {
        reg.emplaceOrReplace<PageSortIndex>(child, PageSortIndex{i});
      }
      // Marks each sibling, also those whose index was right already, so that their own calls can
      // return early and one walk serves all pages of the parent.
      if (tracker != nullptr) tracker->numbered(child);
      ++i;
    }
  }
  // Looked up again because the loop may just have written it. It can still be missing when the
  // parent's list does not hold this page; the number is then 1.
  const auto* index = std::as_const(reg).tryGet<PageSortIndex>(page);
  return index != nullptr ? index->index + 1 : 1;
}

// A missing or invalid shape, or one without a type, counts as not rectangular here. postLayoutNow
// takes the opposite default for the same cases.
bool hasRectangleShape(const ecs::Registry& reg, Entity page) {
  const auto* shape = std::as_const(reg).tryGet<DesignBlockShape>(page);
  if (shape == nullptr || !reg.valid(shape->value)) return false;
  const auto* type = std::as_const(reg).tryGet<DesignBlockType>(shape->value);
  return type != nullptr && type->key == kRectShapeTypeKey;
}

// Looks at the direct parent only: a page below some other block inside a free-layout scene gives
// false.
bool isFreeLayoutPage(const ecs::Registry& reg, Entity page) {
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(page);
  if (parent == nullptr || !reg.valid(parent->value)) return false;
  const auto* props = std::as_const(reg).tryGet<SceneProps>(parent->value);
  return props != nullptr && props->layout == types::SceneLayout::Free;
}

// The scene of a block: the block itself when it is a scene, else the
// scene its SceneRef names, else that of its parent; null without either.
Entity sceneOf(const ecs::Registry& reg, Entity block) {
  // A walk that repeats no block takes at most as many steps as there are living entities. The
  // bound ends a loop of references with null instead of hanging.
  std::size_t steps = 0;
  Entity current = block;
  while (reg.valid(current) && steps++ <= reg.alive()) {
    if (reg.allOf<scene::SceneTag>(current)) return current;
    // The SceneRef goes before the parent. Where it names an invalid entity the walk ends with
    // null, and the parent is not tried.
    if (const auto* ref = std::as_const(reg).tryGet<scene::SceneRef>(current)) {
      current = ref->value;
    } else if (const auto* parent = std::as_const(reg).tryGet<scene::Parent>(current)) {
      current = parent->value;
    } else {
      break;
    }
  }
  return ecs::nullEntity;
}

// The title block and the decoration blocks; those of last frame stay when
// the plan, the title and the scene are the same, the title placed anew.
void generateDecorations(core::ServiceRegistry& services, Entity page, Entity scene, const PageDecorationsPlan& plan,
                         const std::optional<PageTitleLook>& title, DesignBlockContext& context) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  const auto* record = std::as_const(reg).tryGet<PageDecorationsRecord>(page);
  // The record holds everything the blocks are made from. A new input that changes how they look
  // has to be part of this comparison, or old blocks would stay on show.
  const bool same = record != nullptr && record->scene == scene && record->plan == plan && record->title == title;
  // keepGeneratedBlocks may be empty, and it is called only when the record matches, since its yes
  // means that last frame's blocks are used again.
  if (same && context.keepGeneratedBlocks && context.keepGeneratedBlocks()) {
    if (title) placeKeptPageTitle(entities, page, scene);
    return;
  }
  // Left untouched when the inputs match but the blocks could not be kept; the blocks are then
  // generated again from the same plan.
  if (!same) reg.emplaceOrReplace<PageDecorationsRecord>(page, PageDecorationsRecord{plan, title, scene});
  if (title) generatePageTitle(services, page, scene, *title, context);
  for (const auto& decoration : plan.blocks) {
    // A margin fill becomes a solid colour fill with a hole; the other kinds become solid borders.
    const bool fill = decoration.kind == PageDecorationKind::MarginFill;
    const Entity block = context.generateDesignBlock(fill ? kSolidColorFillTypeKey : kSolidBorderTypeKey);
    if (fill) addPageDefault<MarginFillTag>(reg, block);
    if (decoration.kind == PageDecorationKind::MarginFrame) addPageDefault<FrameOuterTag>(reg, block);
    if (fill) {
      reg.getOrEmplace<SolidColorFillProps>(block);
      reg.patch<SolidColorFillProps>(block, [&decoration](SolidColorFillProps& props) {
        props.color = decoration.color;
        // Only the hole's offset is known here. Its size follows the page's frame and is set in
        // postLayoutNow, which finds the block by its MarginFillTag.
        props.holeOffset = decoration.holeOffset;
      });
    } else {
      reg.getOrEmplace<SolidBorderProps>(block);
      reg.patch<SolidBorderProps>(block, [&decoration](SolidBorderProps& props) {
        props.color = decoration.color;
        props.width = decoration.width;
        props.offset = decoration.offset;
        props.screenSpace = true;
        props.followMarginOutline = decoration.followMarginOutline;
      });
    }
    addPageDefault<PageDecorationTag>(reg, block);
    addPageDefault(reg, block, PageRef{page});
    // Lets sceneOf go from the decoration straight to its scene, without a walk through the
    // parents.
    addPageDefault(reg, block, scene::SceneRef{scene});
    reg.emplaceOrReplace<layout::Position>(block, decoration.position);
    // Without automaticSize the block's size is not touched here.
    if (decoration.automaticSize) {
      reg.emplaceOrReplace<layout::Size>(block,
                                         layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()});
    }
  }
}

}  // namespace

namespace {

// Written only when it changes: a write has the layout restyle the page. A
// page the layout does not flow (placed absolutely) keeps none.
void setLayoutMargin(ecs::Registry& reg, Entity page, const layout::Margin& margin) {
  if (const auto* position = std::as_const(reg).tryGet<layout::Position>(page);
      position != nullptr && position->type == layout::PositionType::Absolute) {
    // Tested first so that an absolutely placed page without a margin is not written to on each
    // update.
    if (reg.allOf<layout::Margin>(page)) reg.remove<layout::Margin>(page);
    return;
  }
  const auto* current = std::as_const(reg).tryGet<layout::Margin>(page);
  if (current == nullptr || !(*current == margin)) reg.emplaceOrReplace<layout::Margin>(page, margin);
}

}  // namespace

bool PageBlock::passWorkUpToDate(core::ServiceRegistry& services, Entity page, PassWork work) const {
  const auto* tracker = services.getService<PageWorkMarks>();
  // Without the marks service nothing counts as up to date, so the work runs whenever it is asked
  // for.
  if (tracker == nullptr || !tracker->upToDate(page, work)) return false;
  // Numbered once at least.
  return work == PassWork::postLayout || services.get<SceneEntitiesService>().registry.allOf<PageSortIndex>(page);
}

bool PageBlock::tracksPassWork(core::ServiceRegistry& services) const {
  return services.getService<PageWorkMarks>() != nullptr;
}

void PageBlock::update(core::ServiceRegistry& services, Entity page, DesignBlockContext& context) const {
  auto* work = services.getService<PageWorkMarks>();
  // Connected before the marks are asked below, so that they can follow changes from the first
  // update on.
  if (work != nullptr) work->connect(services);
  // Nothing it reads changed: the decorations and title it made stay.
  if (passWorkUpToDate(services, page, PassWork::update) && context.keepGeneratedBlocks &&
      context.keepGeneratedBlocks()) {
    // Both conditions are needed: if the context cannot keep the generated blocks, updateNow has
    // to run even for an unchanged page, or its decorations and title would be gone.
    return;
  }
  updateNow(services, page, context);
  // Marked only after the work was done. The early return above leaves the earlier mark standing.
  if (work != nullptr) work->done(page, PassWork::update);
}

void PageBlock::updateNow(core::ServiceRegistry& services, Entity page, DesignBlockContext& context) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const settings::QORSettings& settings = settings::getSettings(main);
  const std::uint32_t renderMode = getSingletonComponent<EngineState>(main).mode;

  // Written only when it changes: a write wakes the listeners of pages.
  if (const auto* ref = std::as_const(reg).tryGet<PageRef>(page); ref == nullptr || ref->value != page) {
    reg.emplaceOrReplace<PageRef>(page, PageRef{page});
  }
  if (reg.allOf<NeedsFreeLayoutAutoPositionTag>(page)) placeNewPage(entities, page);

  // Done before the return for a missing Page record, so a page without props still gets its
  // number. The title look below uses the result.
  const std::int32_t number = numberPage(reg, services.getService<PageNumberTracker>(), page);

  const auto* current = std::as_const(reg).tryGet<Page>(page);
  if (current == nullptr) return;
  // A copy, so that the component writes and block generation below do not depend on a pointer
  // into the registry.
  const Page props = *current;
  const std::optional<glm::vec2> size = frameSizeOf(reg, page);
  // True for margins that are enabled, at a marginScale of at most 1, on a rectangle shape. A
  // marginScale of 1.2 or any other shape makes it false.
  const bool rectangularMargin = props.marginEnabled && props.marginScale <= 1.0f && hasRectangleShape(reg, page);

  // Computed again only after a change of what it is computed from.
  auto* durations = services.getService<PageDurationTracker>();
  if (durations != nullptr) durations->connect(reg);
  // Without a duration tracker the duration is computed on each update, but still written only
  // when it differs.
  if (durations == nullptr || !durations->upToDate(page)) {
    const double duration = DesignBlockUtils::computePageDuration(entities, page);
    if (durations != nullptr) durations->computed(page);
    const auto* pageDuration = std::as_const(reg).tryGet<Duration>(page);
    if (pageDuration == nullptr || !(pageDuration->value == duration)) {
      reg.emplaceOrReplace<Duration>(page, Duration{duration});
    }
  }

  const bool free = isFreeLayoutPage(reg, page);
  // The frame counts only for margins drawn around the outline or scaled
  // with the page; the world scale only for the title.
  auto* work = services.getService<PageWorkMarks>();
  // With margins on and a rectangle shape, a marginScale of 1 gives false and 1.5 gives true. With
  // another shape and a marginScale of 1, it is true in mode 0 and false in the other modes.
  const bool readsFrame =
      props.marginEnabled && (props.marginScale > 1.0f || (renderMode == 0 && !rectangularMargin));
  // Outside mode 0 no title or decoration blocks are generated; only the layout margin is set.
  if (renderMode != 0) {
    if (work != nullptr) work->readsOfLayout(page, readsFrame, std::nullopt);
    setLayoutMargin(reg, page, exportLayoutMargin(props, free, rectangularMargin, pageMarginOutset(props, size)));
  } else {
    if (work != nullptr) work->readsOfLayout(page, readsFrame, pageWorldScale(reg, page));
    const PageDecorationColors colors{settings.page.innerBorderColor, settings.page.outerBorderColor,
                                      settings.page.marginFillColor, settings.page.marginFrameColor};
    // One plan gives both the decoration blocks and the layout margin set at the end of this
    // branch, so the two always come from the same props and size.
    const PageDecorationsPlan plan = planPageDecorations(props, rectangularMargin, size, colors);
    const Entity scene = sceneOf(reg, page);
    // A title being edited stays above the page at the height it began with.
    const Entity edited = editedPageTitle(entities, settings, page);
    const std::optional<PageTitleLook> title =
        pageTitleLook(services, settings, page, scene, number, edited != ecs::nullEntity);
    generateDecorations(services, page, scene, plan, title, context);
    if (edited != ecs::nullEntity) placeEditedPageTitle(entities, page, scene, edited);
    setLayoutMargin(reg, page, plan.layoutMargin);
  }
}

void PageBlock::postLayout(core::ServiceRegistry& services, Entity page) const {
  auto* work = services.getService<PageWorkMarks>();
  if (work != nullptr) work->connect(services);
  // No check for unchanged pages here: whoever runs the pass can ask passWorkUpToDate first, and a
  // direct call always does the work.
  postLayoutNow(services, page);
  if (work != nullptr) work->done(page, PassWork::postLayout);
}

void PageBlock::postLayoutNow(core::ServiceRegistry& services, Entity page) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  // Looked up through the const registry: looking copies nothing for the
  // history's kept states.
  const ecs::Registry& read = reg;

  const auto* shape = read.tryGet<DesignBlockShape>(page);
  // Starts true: a page without a valid shape, or whose shape has no type, is treated as a
  // rectangle.
  bool rectangular = true;
  if (shape != nullptr && reg.valid(shape->value)) {
    const auto* type = read.tryGet<DesignBlockType>(shape->value);
    rectangular = type == nullptr || type->key == kRectShapeTypeKey;
  }
  if (const auto* children = read.tryGet<scene::Children>(page); children != nullptr && rectangular) {
    // The hole takes the page's full size: a page of 200 by 300 gets a hole of 200 by 300. For
    // other outlines the holeSize is not touched.
    if (const std::optional<glm::vec2> size = frameSizeOf(reg, page)) {
      const auto holeIsPage = [&reg, &size](Entity child) {
        reg.patch<SolidColorFillProps>(child, [&size](SolidColorFillProps& props) { props.holeSize = *size; });
      };
      for (const Entity fill : childrenWithAnyOf<MarginFillTag>(reg, page, children->value)) {
        // Patching needs the component to be there, and the tag alone does not prove that it is.
        if (reg.allOf<SolidColorFillProps>(fill)) holeIsPage(fill);
      }
    }
  }

  // Apart from the block above because titles are handled for pages of any outline.
  if (const auto* children = read.tryGet<scene::Children>(page)) {
    // Any title being edited (not a generated block), then the generated
    // title among the generated blocks at the end of the list.
    std::vector<Entity> titles = childrenWithAnyOf<PageTitleEditing>(reg, page, children->value);
    if (const Entity generated = generatedPageTitle(reg, page); generated != ecs::nullEntity) {
      titles.push_back(generated);
    }
    // The walk to the scene is spared when there is no title to size.
    const Entity scene = titles.empty() ? ecs::nullEntity : sceneOf(reg, page);
    for (const Entity title : titles) {
      sizePageTitleFont(entities, page, scene, title);
      turnPageTitleToTopmostEdge(entities, page, title);
    }
  }

  refreshShapeOutline(services, page, true);
  refreshShapeOutline(services, page, false);
  // Comes last, after the hole sizes, titles and outlines were brought up to date.
  detail::defaultPostLayout(services, page);
}

void PageBlock::postDeserialize(core::ServiceRegistry& services, Entity page) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  // types::Fill holds the background itself, while the Fill used elsewhere here points to a render
  // block. deserialize leaves a types::Fill only for entries up to version 7, and this turns it
  // into the current form.
  if (reg.allOf<types::Fill>(page)) {
    migrateLegacyFillValue(services, page);
  }
  // Guarantees the component for the get on the next line. A valid shape is kept; a null or dead
  // one is replaced by a new rectangle, so a second call adds nothing.
  addPageDefault<DesignBlockShape>(reg, page);
  if (reg.valid(reg.get<DesignBlockShape>(page).value)) return;
  RenderBlockCreationContext context = DesignBlockUtils::createContextForRenderBlockCreation(services, page);
  const Entity shape = context.generateRenderBlock(kRectShapeTypeKey, page);
  reg.patch<DesignBlockShape>(page, [shape](DesignBlockShape& value) { value.value = shape; });
}

}  // namespace qor::designblocks
