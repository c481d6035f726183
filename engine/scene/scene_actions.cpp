/*
 * Builds a blank scene in place of the old document and changes the unit or page layout of an
 * existing one. The functions keep no state of their own: they work on the scene registry, and
 * createScene also on the main registry, which holds editor state, settings and undo history.
 * SceneProps::layout and the block tree have to agree, because addPageToScene and setSceneLayout
 * read the layout to decide where pages belong. Hence setSceneLayout moves the pages first and
 * records the layout last.
 */
#include "engine/scene/scene_actions.h"

#include <optional>
#include <string_view>
#include <vector>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/stack_creation.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/serialize/block_budget.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/scene_replacement.h"
#include "engine/scene/tree_depth.h"
#include "engine/types/design_unit_factor.h"

namespace qor::scene {

namespace db = designblocks;
using ecs::Entity;

namespace {

constexpr const char* kCameraTypeKey = "//velmar.qor/camera";
constexpr const char* kStackTypeKey = "//velmar.qor/stack";
constexpr std::string_view kPageTypeKey = "//velmar.qor/page";

// The stack axis of a stack layout; none for the free layout.
std::optional<types::StackAxis> axisOf(types::SceneLayout layout) {
  // The free layout, like a value not listed, has no axis.
  switch (layout) {
    case types::SceneLayout::VerticalStack: return types::StackAxis::Vertical;
    case types::SceneLayout::HorizontalStack: return types::StackAxis::Horizontal;
    case types::SceneLayout::DepthStack: return types::StackAxis::Depth;
    default: return std::nullopt;
  }
}

bool hasBlockTypeKey(const ecs::Registry& reg, Entity e, std::string_view key) {
  const auto* type = std::as_const(reg).tryGet<db::DesignBlockType>(e);
  return type != nullptr && std::string_view(type->key) == key;
}

}  // namespace

Entity SceneActions::createStack(core::ServiceRegistry& services, Entity parent, const types::SceneLayout& layout,
                                 bool spacingInScreenspace, float spacing) {
  return db::createStack(services, parent, layout, spacingInScreenspace, spacing);
}

// Looks for the stack by its Stack component, not by its type key. A scene without props, in the
// free layout or without a stack child receives the page itself.
void SceneActions::addPageToScene(entities::SceneEntitiesService& entities, const Entity& scene, const Entity& page) {
  const auto& reg = entities.registry;
  Entity parent = scene;
  const auto* props = std::as_const(reg).tryGet<db::SceneProps>(scene);
  if (props != nullptr && props->layout != types::SceneLayout::Free) {
    std::vector<Entity> children;
    db::DesignBlockUtils::collectChildren(scene, entities, false, false, children);
    for (const Entity child : children) {
      if (reg.allOf<db::Stack>(child)) {
        parent = child;
        break;
      }
    }
  }
  (void)db::DesignBlockActions::addToParent(entities, page, parent);
}

// Runs in a fixed order: the old document, resources and caches go, the editor state is reset, the
// new blocks are made, and only then are the undo history replaced and the new scene announced.
// Callers add pages afterwards, once a possible stack exists.
Result<Entity> SceneActions::createScene(core::ServiceRegistry& services, const db::SceneProps& props,
                                         bool spacingInScreenspace, float spacing) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  auto& reg = sceneEntities.registry;
  // Held by value, so the carousel check further down does not depend on what the steps between do
  // to the main registry.
  const settings::QORSettings settingsCopy = getSingletonComponent<settings::QORSettings>(main.registry);

  // The old document goes entirely, the typefaces of its texts with it.
  const Entity oldRoot = findRootScene(sceneEntities);
  // Without a valid root scene the scene registry is not cleared; the steps after this block run
  // in either case.
  if (!isNullId(oldRoot) && reg.valid(oldRoot)) {
    sceneEntities.clear();
    (void)db::removeUnusedDocumentTypefaces(services);
  }

  // Resources that are not still loading, and every decoded image, video
  // and typeface.
  if (services.has<resource::ResourceRegistry>()) {
    services.get<resource::ResourceRegistry>().clearFinishedResources();
  }
  compute::clearMediaCaches(services);

  // A fresh editor state.
  (void)getSingletonComponent<editor::EditorState>(main.registry);
  // The index size() - 1 would wrap around on an empty storage, which is why the singleton is
  // fetched just before and its result ignored.
  const auto& stateStorage = main.registry.storage<editor::EditorState>();
  const Entity stateEntity = stateStorage.at(stateStorage.size() - 1);
  // Resets just the fields named here; the others of EditorState keep their values.
  main.registry.patch<editor::EditorState>(stateEntity, [](editor::EditorState& s) {
    s.editMode = editor::kTransformEditModeId;
    s.customEditModeName.clear();
    s.selectionAllowed = true;
    s.hoverHighlightAllowed = true;
    s.cursorType = editor::CursorType::Arrow;
    s.cursorRotation = 0.0f;
    s.textCursorScreenPosition = {0.0f, 0.0f};
  });

  const Entity scene = db::DesignBlockActions::createBlock(services, db::kSceneTypeKey);
  // The props given replace whatever createBlock put on the block, and so do the position and size
  // below.
  reg.emplaceOrReplace<db::SceneProps>(scene, props);
  reg.emplaceOrReplace<layout::Position>(scene, layout::Position(0.0f, 0.0f));
  reg.emplaceOrReplace<layout::Size>(scene, layout::Size{});

  const Entity camera = db::DesignBlockActions::createBlock(services, kCameraTypeKey);
  reg.emplaceOrReplace<layout::Size>(camera, layout::Size(1.0f, 1.0f));
  reg.emplaceOrReplace<layout::Position>(camera, layout::Position(0.0f, 0.0f));
  (void)db::DesignBlockActions::addToParent(sceneEntities, camera, scene);

  // A stack layout uses the caller's spacing. With the free layout and the carousel on, spacing 10
  // in screenspace is used instead, and the layout is rewritten to HorizontalStack. So a caller
  // who passed Free can get a scene whose pages go into a stack, and should read the layout from
  // the scene rather than from the props passed in.
  if (props.layout != types::SceneLayout::Free) {
    createStack(services, scene, props.layout, spacingInScreenspace, spacing);
  } else if (settingsCopy.features.pageCarouselEnabled) {
    createStack(services, scene, types::SceneLayout::HorizontalStack, true, 10.0f);
    reg.patch<db::SceneProps>(scene, [](db::SceneProps& p) { p.layout = types::SceneLayout::HorizontalStack; });
  }

  // The undo history of the old document.
  main.destroyEntities(main.registry.storage<editor::HistoryBuffer>());
  // Comes after the camera, the optional stack and the removal of the old history, so that whoever
  // is told finds the new scene complete.
  announceSceneReplaced(services, scene);

  // The tag has to be on the scene before the command is submitted, as the command asks for a
  // snapshot only if needed.
  reg.getOrEmplace<editor::NeedsHistorySnapshotTag>(scene);
  services.get<commands::CommandQueue>().submit(editor::CreateHistorySnapshotIfNeeded{}, main);
  return scene;
}

// Scales the blocks one by one by a single factor and then writes the unit. Failing checks return
// before a block is touched.
Result<void> SceneActions::convertToDesignUnit(core::ServiceRegistry& services, const types::DesignUnit& unit) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const Entity scene = findRootScene(entities);
  if (isNullId(scene) || !reg.valid(scene)) return Error(ErrorId::SCENE_NOT_VALID);
  const auto* props = std::as_const(reg).tryGet<db::SceneProps>(scene);
  if (props == nullptr) return Error(ErrorId::SCENE_NOT_VALID);
  const types::DesignUnit old = props->designUnit;
  // Asking for the current unit changes nothing, so repeating a conversion does not scale twice.
  if (old == unit) return {};
  // Worked out while the props still hold the old unit, and with the scene's own dpi.
  const float factor = types::designUnitFactor(old, unit, props->dpi);

  // Gathered first and scaled afterwards, so that the storage is not walked while scaling changes
  // blocks.
  std::vector<Entity> blocks;
  if (const auto* refs = reg.findStorage<SceneRef>()) {
    for (const Entity e : *refs) {
      if (reg.get<SceneRef>(e).value != scene) continue;
      // Generated blocks are left out, as are entities of the scene that are no design blocks.
      if (!reg.allOf<db::DesignBlockType>(e) || reg.allOf<db::GeneratedDesignBlockTag>(e)) continue;
      blocks.push_back(e);
    }
  }
  for (const Entity e : blocks) db::DesignBlockActions::applyUniformScaleToBlock(services, e, factor);
  // Written after the scaling: from here on the measures are read in the new unit.
  reg.patch<db::SceneProps>(scene, [unit](db::SceneProps& p) { p.designUnit = unit; });
  return {};
}

// Handles three cases: from free to a stack the pages move into a new stack, between two stacks
// only the axis changes, and from a stack to free the pages move up to the scene and the stack is
// destroyed. Pages keep their order in each.
Result<void> SceneActions::setSceneLayout(core::ServiceRegistry& services, Entity scene, types::SceneLayout layout) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  if (isNullId(scene) || !reg.valid(scene)) return Error(ErrorId::SCENE_ENTITY_INVALID);
  const auto* props = std::as_const(reg).tryGet<db::SceneProps>(scene);
  if (props == nullptr) return Error(ErrorId::SCENE_ENTITY_NOT_A_SCENE);
  const types::SceneLayout old = props->layout;
  if (old == layout) return {};

  Entity stack = ecs::nullEntity;
  // These values hold for a stack block that lacks the Stack component; without any stack block,
  // the new stack below gets 40 in screenspace instead.
  float stackSpacing = 0.0f;
  bool stackInScreenspace = true;
  const std::vector<Entity> sceneChildren =
      reg.allOf<Children>(scene) ? reg.get<Children>(scene).value : std::vector<Entity>{};
  for (const Entity child : sceneChildren) {
    // Goes by the type key, and the first match ends the search.
    if (!hasBlockTypeKey(reg, child, kStackTypeKey)) continue;
    stack = child;
    if (const auto* s = std::as_const(reg).tryGet<db::Stack>(child)) {
      stackSpacing = s->spacing;
      stackInScreenspace = s->spacingInScreenspace;
    }
    break;
  }
  const bool hasStack = !isNullId(stack);

  std::vector<Entity> pages;
  // In the free layout pages are direct children of the scene, otherwise of the stack. If a stack
  // layout has no stack block, the list stays empty and only the layout value changes.
  const Entity pageContainer = old == types::SceneLayout::Free ? scene : stack;
  if (!isNullId(pageContainer)) {
    if (const auto* children = std::as_const(reg).tryGet<Children>(pageContainer)) {
      for (const Entity child : children->value) {
        if (hasBlockTypeKey(reg, child, kPageTypeKey) && !reg.allOf<db::GeneratedDesignBlockTag>(child)) {
          pages.push_back(child);
        }
      }
    }
  }

  // Both checks come before the first change, so a refusal leaves the tree and the layout as they
  // were. The depth grows by 2 from the scene: if it has no ancestors, the stack is at depth 1 and
  // the pages at 2.
  if (old == types::SceneLayout::Free) {
    // The pages move one level down, into the stack.
    if (auto error = checkSubtreeDepth(services, pages, ancestorCount(reg, scene) + 2)) return std::move(*error);
    // The stack is a block a save writes: it keeps to the block budget as
    // the other blocks made do.
    if (auto refused = serialize::checkBlockBudget(services, 1)) return std::move(*refused);
    const Entity newStack = createStack(services, scene, layout, hasStack ? stackInScreenspace : true,
                                        hasStack ? stackSpacing : 40.0f);
    for (const Entity page : pages) (void)db::DesignBlockActions::addToParent(entities, page, newStack);
  } else if (layout != types::SceneLayout::Free) {
    // The pages stay where they are in the tree; the spacing is kept as well.
    if (hasStack && reg.allOf<db::Stack>(stack)) {
      const std::optional<types::StackAxis> axis = axisOf(layout);
      reg.patch<db::Stack>(stack, [&](db::Stack& s) {
        if (axis) s.axis = *axis;
      });
    }
  } else if (hasStack) {
    // All boxes are measured before the first page moves, because taking one out of the stack
    // could shift the others. boxes[i] belongs to pages[i].
    std::vector<db::BoundingBox> boxes;
    boxes.reserve(pages.size());
    for (const Entity page : pages) {
      boxes.push_back(db::DesignBlockUtils::getGlobalBoundingBox(page, entities, false, true));
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
      (void)db::DesignBlockActions::addToParent(entities, pages[i], scene);
      // The corner of the world box becomes the position below the scene: a page whose box runs
      // from (140, 0) to (240, 100) gets (140, 0).
      reg.emplaceOrReplace<layout::Position>(pages[i], layout::Position(boxes[i].min.x, boxes[i].min.y));
    }
    // Comes last, when the pages no longer hang under the stack.
    db::DesignBlockActions::destroyBlock(services, stack);
  }

  reg.patch<db::SceneProps>(scene, [layout](db::SceneProps& p) { p.layout = layout; });
  return {};
}

}  // namespace qor::scene
