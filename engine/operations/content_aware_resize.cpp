#include "engine/operations/content_aware_resize.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/layout/page_arrangement.h"
#include "engine/layout/scale_fill.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/block_transform.h"
#include "engine/operations/scaled_lengths.h"
#include "engine/settings/settings_access.h"
#include "engine/types/enums.h"

namespace qor::operations {

namespace {

using ecs::Entity;
using designblocks::PageTag;
using designblocks::DesignBlockFrame;
using designblocks::SceneProps;
using designblocks::BoundingBox;
using layout::LayoutUnit;
using layout::Size;
using layout::moveBy;
using layout::scale;
using layout::setHeight;
using layout::setPositionX;
using layout::setPositionY;
using layout::setWidth;
namespace DBU = designblocks::DesignBlockUtils;
namespace DBA = designblocks::DesignBlockActions;

bool near(float value, float target, float tolerance) { return std::fabs(value - target) < tolerance; }

// Whether the child touches all four edges of the page's box (or of the box
// grown by the page's margins), edge by edge within a pixel or 0.1 % of the
// page, and is turned by a multiple of a quarter turn only. Needs the child
// placed and sized in design units and not a page; false otherwise, and
// false when the page has no Size or the scene no SceneProps.
bool isAttachedToPageEdges(const designblocks::LaidOutScene& laidOut, const ecs::Registry& registry, ecs::Entity child,
                           ecs::Entity page, ecs::Entity scene) {
  if (!registry.valid(child) || !registry.valid(page) || !registry.valid(scene)) return false;
  const DesignBlockFrame* frame = laidOut.frame(child);
  if (registry.allOf<PageTag>(child) || frame == nullptr || !registry.allOf<layout::Position>(child)) return false;
  const auto* size = registry.tryGet<layout::Size>(child);
  if (size == nullptr || size->width.unit != layout::LayoutUnit::DesignUnit ||
      size->height.unit != layout::LayoutUnit::DesignUnit) {
    return false;
  }
  const auto* pageSize = registry.tryGet<layout::Size>(page);
  const auto* props = registry.tryGet<SceneProps>(scene);
  if (pageSize == nullptr || props == nullptr) return false;
  const float w = pageSize->width.value;
  const float h = pageSize->height.value;
  float pixel = 1.0f;
  const bool usableDpi = std::isfinite(props->dpi) && props->dpi > 0.0f;
  if (usableDpi && props->designUnit == types::DesignUnit::Inch) pixel = 1.0f / props->dpi;
  if (usableDpi && props->designUnit == types::DesignUnit::Millimeter) pixel = 25.4f / props->dpi;
  const float t = std::min({0.001f * w, 0.001f * h, pixel});
  const auto* margin = registry.tryGet<layout::Margin>(page);
  const layout::Margin m = margin != nullptr ? *margin : layout::Margin{};
  const auto* local = registry.tryGet<scene::LocalToParent>(child);
  const BoundingBox b = DBU::transformFrameBounds(local != nullptr ? local->value : glm::mat4(1.0f),
                                                  *frame, glm::vec4(0.0f));
  const bool attached = (near(b.min.x, 0.0f, t) || near(b.min.x, -m.left, t)) &&
                        (near(b.min.y, 0.0f, t) || near(b.min.y, -m.top, t)) &&
                        (near(b.max.x, w, t) || near(b.max.x, m.left + w + m.right, t)) &&
                        (near(b.max.y, h, t) || near(b.max.y, m.top + h + m.bottom, t));
  if (!attached) return false;
  if (const auto* rotation = registry.tryGet<scene::EulerRotation>(child)) {
    constexpr float kQuarter = 1.5707964f;
    if (!(std::fabs(rotation->value.x) < 1e-5f) || !(std::fabs(rotation->value.y) < 1e-5f)) return false;
    const float z = std::fabs(rotation->value.z);
    const float r = z - std::floor(z / kQuarter) * kQuarter;
    if (!(r < 1e-5f || std::fabs(r - kQuarter) < 1e-5f)) return false;
  }
  return true;
}

// The passes between the steps: each step reads what the one before it
// wrote, laid out. Grouping asks for every system once, as grouping itself
// does; the other steps for the implicit update.
Result<entities::UpToDate> everySystemAgain(core::ServiceRegistry& services) {
  return entities::runEverySystem(services);
}
Result<entities::UpToDate> upToDateAgain(core::ServiceRegistry& services) {
  return entities::bringSceneUpToDate(services, true);
}

template <typename T>
Entity singletonEntity(ecs::Registry& registry) {
  (void)getSingletonComponent<T>(registry);
  auto& storage = registry.storage<T>();
  return storage.at(storage.size() - 1);
}

void setMoveChildrenWhenCroppingFill(ecs::Registry& main, bool value) {
  main.patch<settings::QORSettings>(settings::settingsEntity(main),
                                    [value](settings::QORSettings& s) { s.page.moveChildrenWhenCroppingFill = value; });
}

// Puts back the selection, the edit mode and the crop setting when the call
// ends, however it ends.
class RestoreGuard {
 public:
  RestoreGuard(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
               entities::MainEntitiesService& main)
      : services_(services), entities_(entities), main_(main) {
    for (const Entity e : entities.registry.view<selection::SelectedTag>()) selection_.push_back(e);
    editMode_ = getSingletonComponent<editor::EditorState>(main.registry).editMode;
    flag_ = settings::getSettings(main.registry).page.moveChildrenWhenCroppingFill;
    setMoveChildrenWhenCroppingFill(main.registry, false);
  }
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;
  ~RestoreGuard() {
    try {
      auto& scene = entities_.registry;
      for (const Entity e : selection_) {
        if (scene.valid(e) && !scene.allOf<selection::SelectedTag>(e)) scene.emplace<selection::SelectedTag>(e);
      }
      auto& main = main_.registry;
      const Entity state = singletonEntity<editor::EditorState>(main);
      if (main.get<editor::EditorState>(state).editMode != editMode_) {
        main.patch<editor::EditorState>(state, [this](editor::EditorState& s) { s.editMode = editMode_; });
      }
      if (flag_) {
        // The last pass runs with the setting still off, so that the crops it
        // fits move no children; nothing is read after it.
        (void)everySystemAgain(services_);
        setMoveChildrenWhenCroppingFill(main, true);
      }
    } catch (...) {
      // Restoring must not turn one failure into a second one.
    }
  }

 private:
  core::ServiceRegistry& services_;
  entities::SceneEntitiesService& entities_;
  entities::MainEntitiesService& main_;
  std::vector<Entity> selection_;
  std::string editMode_;
  bool flag_ = false;
};

bool isFreeScene(const ecs::Registry& registry, Entity root) {
  if (root == ecs::nullEntity || !registry.valid(root)) return false;
  const auto* props = registry.tryGet<designblocks::SceneProps>(root);
  return props != nullptr && props->layout == types::SceneLayout::Free;
}

void mergeCandidate(float& factor, float candidate) {
  if (!std::isfinite(candidate) || candidate <= 0.0f) return;
  factor = factor == 0.0f ? candidate : std::min(factor, candidate);
}

types::ContentFillMode fillModeOf(const ecs::Registry& registry, Entity block) {
  const auto* mode = registry.tryGet<types::ContentFillMode>(block);
  return mode != nullptr ? *mode : types::ContentFillMode::Crop;
}

// Children of `parent` ordered as recorded first, the others after them.
void restoreChildOrder(ecs::Registry& registry, Entity parent, const std::vector<Entity>& recorded) {
  if (!registry.valid(parent) || !registry.allOf<scene::Children>(parent)) return;
  std::unordered_map<Entity, std::size_t> index;
  for (std::size_t i = 0; i < recorded.size(); ++i) index.emplace(recorded[i], i);
  std::vector<Entity> children = registry.get<scene::Children>(parent).value;
  std::stable_sort(children.begin(), children.end(), [&](Entity a, Entity b) {
    const auto ia = index.find(a);
    const auto ib = index.find(b);
    if (ib == index.end()) return ia != index.end();
    if (ia == index.end()) return false;
    return ia->second < ib->second;
  });
  registry.patch<scene::Children>(parent, [&](scene::Children& c) { c.value = std::move(children); });
}

struct Pass {
  bool apply = false;
  float contentScale = 0.0f;
  float pageScale = 0.0f;
  std::unordered_map<Entity, std::vector<Entity>> initialChildren;
  // What the measure pass found of the content the apply pass scales: the
  // largest length a scale multiplies, the smallest side above 0, and the
  // farthest the content's corner lies from where the factor places it.
  bool scalesContent = false;
  float largestLength = 0.0f;
  float smallestSide = std::numeric_limits<float>::infinity();
  double largestOffset = 0.0;
};

// The lengths of the content grouped as `group` that a scale multiplies
// (scaled_lengths.h), as the pass after its grouping laid it out.
struct ContentLengths {
  float largest = 0.0f;
  float smallestSide = std::numeric_limits<float>::infinity();
};

ContentLengths contentLengths(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                              Entity group) {
  return {largestScaledLength(entities, laidOut, group), smallestFrameSide(entities, laidOut, group)};
}

// Records the content the apply pass scales, with its lengths, and how far
// its corner lies from where the factor places it (`offset`, before
// scaling).
void recordContent(const ContentLengths& lengths, glm::vec2 offset, Pass& pass) {
  pass.scalesContent = true;
  pass.largestLength = std::max(pass.largestLength, lengths.largest);
  pass.smallestSide = std::min(pass.smallestSide, lengths.smallestSide);
  pass.largestOffset = std::max({pass.largestOffset, double(std::fabs(offset.x)), double(std::fabs(offset.y))});
}

// The positions of the blocks' descendants before the measure pass, which
// normalises those of content it moves (a refused resize puts them back).
using SavedPositions = std::vector<std::pair<Entity, std::optional<layout::Position>>>;

SavedPositions savePositions(const entities::SceneEntitiesService& entities, const std::vector<Entity>& blocks) {
  SavedPositions saved;
  for (const Entity b : blocks) {
    std::vector<Entity> descendants;
    DBU::collectChildren(b, entities, true, false, descendants);
    for (const Entity d : descendants) {
      const auto* position = entities.registry.tryGet<layout::Position>(d);
      saved.emplace_back(d, position != nullptr ? std::optional(*position) : std::nullopt);
    }
  }
  return saved;
}

// Undoes what the measure pass changed: the child order and the positions.
void undoMeasurePass(entities::SceneEntitiesService& entities, const Pass& pass, const SavedPositions& positions) {
  auto& registry = entities.registry;
  for (const auto& [parent, recorded] : pass.initialChildren) restoreChildOrder(registry, parent, recorded);
  for (const auto& [block, position] : positions) {
    if (!registry.valid(block)) continue;
    const auto* now = registry.tryGet<layout::Position>(block);
    if (!position) {
      if (now != nullptr) registry.remove<layout::Position>(block);
    } else if (now == nullptr || !(*now == *position) || now->type != position->type) {
      registry.emplaceOrReplace<layout::Position>(block, *position);
    }
  }
}

// Refuses a factor that would take the content beyond half the largest
// float (its lengths, or its place on the resized block), or a side of it
// below the smallest normal float, where it would be lost.
Result<void> checkContentFactor(const Pass& pass, float width, float height) {
  const float s = pass.contentScale != 0.0f ? pass.contentScale : pass.pageScale;
  if (!pass.scalesContent || !(s > 0.0f)) return {};
  const float largest = largestScaleFactor(pass.largestLength, pass.largestLength);
  const float limit = std::numeric_limits<float>::max() / 2.0f;
  const double placement = std::max(width, height) / 2.0 + double(s) * pass.largestOffset;
  if (!(s <= largest) || !(placement <= limit)) {
    const double within = std::min(double(largest), (limit - std::max(width, height) / 2.0) / pass.largestOffset);
    return designblocks::storedValueOutOfRange("the content's scale factor", s, fmt::format("at most {:g}", within));
  }
  const float smallest = std::numeric_limits<float>::min();
  if (pass.smallestSide >= smallest && !(s * pass.smallestSide >= smallest)) {
    return designblocks::storedValueOutOfRange("the content's scale factor", s,
                                               fmt::format("at least {:g}", smallest / pass.smallestSide));
  }
  return {};
}

// Sorts the descendants of `b` (groups and tracks left out) into those on
// all four of its edges and the content.
void sortDescendants(entities::SceneEntitiesService& entities, const entities::UpToDate& fresh, Entity root,
                     Entity b, std::vector<Entity>& edges, std::vector<Entity>& content) {
  auto& registry = entities.registry;
  std::vector<Entity> descendants;
  DBU::collectChildren(b, entities, true, false, descendants);
  for (const Entity d : descendants) {
    // The camera is no content: it neither moves nor scales with the pages.
    if (registry.anyOf<designblocks::Group, designblocks::Track, designblocks::Camera>(d)) continue;
    if (isAttachedToPageEdges(designblocks::LaidOutScene(fresh, registry), registry, d, b, root)) {
      edges.push_back(d);
    } else {
      content.push_back(d);
    }
  }
}

// Where the grouped content lies in the block's box: the content's corner
// and the smallest box centred on the centre that holds the content,
// limited to the block's box.
struct ContentRegion {
  glm::vec2 contentMin{0.0f};
  glm::vec2 regionMin{0.0f};
  glm::vec2 region{0.0f};
};

ContentRegion contentRegionOf(const ecs::Registry& registry, Entity group,
                              const designblocks::DesignBlockFrame& groupFrame, glm::vec2 centre, glm::vec2 extent) {
  ContentRegion out;
  const auto bounds =
      DBU::transformFrameBounds(registry.get<scene::LocalToParent>(group).value, groupFrame, glm::vec4(0.0f));
  out.contentMin = bounds.min;
  const glm::vec2 corners[] = {{bounds.min.x, bounds.min.y},
                               {bounds.max.x, bounds.min.y},
                               {bounds.min.x, bounds.max.y},
                               {bounds.max.x, bounds.max.y}};
  glm::vec2 farthest = corners[0];
  for (const glm::vec2 corner : corners) {
    if (glm::distance(corner, centre) > glm::distance(farthest, centre)) farthest = corner;
  }
  farthest = glm::clamp(farthest, glm::vec2(0.0f), glm::max(extent, glm::vec2(0.0f)));
  const glm::vec2 mirrored = 2.0f * centre - farthest;
  out.regionMin = glm::min(farthest, mirrored);
  out.region = glm::max(farthest, mirrored) - out.regionMin;
  return out;
}

// Blocks on all four edges take the new size, swapped when turned, have
// their fills refit when the aspect changes, and are moved back into the
// block's corner.
Result<void> resizeEdgeBlocks(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                              const std::vector<Entity>& edges, float width, float height, bool aspectChanges) {
  auto& registry = entities.registry;
  constexpr float kPi = 3.1415927f;
  for (const Entity e : edges) {
    const auto* rotation = registry.tryGet<scene::EulerRotation>(e);
    const float theta = std::fabs(rotation != nullptr ? rotation->value.z : 0.0f);
    const float r = theta - std::floor(theta / kPi) * kPi;
    const bool turned = !(r <= 1e-5f);
    setWidth(entities, e, turned ? height : width);
    setHeight(entities, e, turned ? width : height);
    registry.getOrEmplace<Size>(e);
    registry.patch<Size>(e, [](Size& size) { size.width.unit = LayoutUnit::DesignUnit; });
    registry.patch<Size>(e, [](Size& size) { size.height.unit = LayoutUnit::DesignUnit; });
  }
  QOR_TRY(const entities::UpToDate resized, upToDateAgain(services));
  const designblocks::LaidOutScene laidOut(resized, registry);
  for (const Entity e : edges) {
    if (!registry.valid(e)) continue;
    if (aspectChanges && registry.allOf<types::Crop>(e)) {
      editor::applyContentFillMode(services, entities, laidOut, e, fillModeOf(registry, e), true, true);
    }
    if (const auto* edgeFrame = laidOut.frame(e)) {
      const auto* local = registry.tryGet<scene::LocalToParent>(e);
      const auto bounds = DBU::transformFrameBounds(local != nullptr ? local->value : glm::mat4(1.0f),
                                                    *edgeFrame, glm::vec4(0.0f));
      moveBy(entities, e, -bounds.min, false);
    }
  }
  return {};
}

// `fresh`: the pass before the steps, which laid out the block's frame (a
// step puts back the blocks it moves).
Result<void> resizeOne(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                       const entities::UpToDate& fresh, Entity root, Entity b, float width, float height, Pass& pass) {
  auto& registry = entities.registry;
  const auto* laidOutFrame = designblocks::frameOf(fresh, registry, b);
  if (!registry.valid(b) || laidOutFrame == nullptr || !registry.allOf<scene::LocalToParent>(b)) return {};
  const designblocks::DesignBlockFrame frame = *laidOutFrame;
  glm::vec2 boxMin(0.0f);
  glm::vec2 boxMax(frame.dimensions.x, frame.dimensions.y);
  if (!registry.allOf<designblocks::PageTag>(b)) {
    const auto bounds = DBU::transformFrameBounds(registry.get<scene::LocalToParent>(b).value, frame, glm::vec4(0.0f));
    boxMin = bounds.min;
    boxMax = bounds.max;
  }
  const glm::vec2 extent = boxMax - boxMin;
  const glm::vec2 centre = boxMin + extent / 2.0f;

  std::vector<Entity> edges;
  std::vector<Entity> content;
  sortDescendants(entities, fresh, root, b, edges, content);

  // The content leaves its parents for the scene block, keeping its
  // coordinates, and is grouped there.
  std::vector<std::pair<Entity, Entity>> moved;
  for (const Entity c : content) {
    const auto* parent = registry.tryGet<scene::Parent>(c);
    const Entity p = parent != nullptr ? parent->value : ecs::nullEntity;
    if (!pass.initialChildren.contains(p)) {
      const auto* children = registry.valid(p) ? registry.tryGet<scene::Children>(p) : nullptr;
      pass.initialChildren.emplace(p, children != nullptr ? children->value : std::vector<Entity>{});
    }
    moved.emplace_back(c, p);
    (void)DBA::addToParent(entities, c, root);
  }
  Entity group = ecs::nullEntity;
  const designblocks::DesignBlockFrame* groupFrame = nullptr;
  ContentLengths lengths;
  if (!content.empty()) {
    group = DBA::group(services, content);
    QOR_TRY(const entities::UpToDate grouped, everySystemAgain(services));
    if (registry.valid(group)) {
      const designblocks::LaidOutScene laidOut(grouped, registry);
      groupFrame = laidOut.frame(group);
      if (!pass.apply) lengths = contentLengths(entities, laidOut, group);
    }
  }
  const bool hasGroup = groupFrame != nullptr && registry.allOf<scene::LocalToParent>(group);

  // The smallest box centred on the centre that holds the content, limited
  // to the block's box.
  const ContentRegion held =
      hasGroup ? contentRegionOf(registry, group, *groupFrame, centre, extent) : ContentRegion{};
  const glm::vec2 contentMin = held.contentMin;
  const glm::vec2 regionMin = held.regionMin;
  const glm::vec2 region = held.region;

  const float aspect = width / height;
  const float blockAspect = extent.x / extent.y;
  const bool aspectChanges = std::fabs(aspect - blockAspect) > FLT_EPSILON;

  if (!pass.apply && hasGroup) recordContent(lengths, region / 2.0f + regionMin - contentMin, pass);
  if (!pass.apply) {
    if (aspectChanges && region.x > 0.0f && region.y > 0.0f && hasGroup) {
      mergeCandidate(pass.contentScale, aspect > region.x / region.y ? height / region.y : width / region.x);
    } else {
      mergeCandidate(pass.pageScale, aspect > blockAspect ? height / extent.y : width / extent.x);
    }
  } else {
    setWidth(entities, b, width);
    setHeight(entities, b, height);
    if (aspectChanges) {
      // The fill is refit to the frame the new size lays out.
      QOR_TRY(const entities::UpToDate sized, upToDateAgain(services));
      if (registry.allOf<types::Crop>(b)) {
        editor::applyContentFillMode(services, entities, designblocks::LaidOutScene(sized, registry), b,
                                     fillModeOf(registry, b), true, true);
      }
    }
    const float s = pass.contentScale != 0.0f ? pass.contentScale : pass.pageScale;
    pass.contentScale = s;
    if (hasGroup && std::isfinite(s) && s > 0.0f) {
      auto& blockTypes = services.get<designblocks::DesignBlocksRegistry>();
      scale(entities, blockTypes, group, glm::vec2(0.0f), true, false, s);
      setPositionX(entities, group, width / 2.0f - s * region.x / 2.0f - (regionMin.x - contentMin.x) * s);
      setPositionY(entities, group, height / 2.0f - s * region.y / 2.0f - (regionMin.y - contentMin.y) * s);
    }

    QOR_TRY_VOID(resizeEdgeBlocks(services, entities, edges, width, height, aspectChanges));
  }

  // Everything goes back where it was.
  if (hasGroup) DBA::ungroup(services, group);
  for (const auto& [c, p] : moved) {
    if (registry.valid(c)) (void)DBA::addToParent(entities, c, p);
  }
  if (pass.apply) {
    for (const auto& [parent, recorded] : pass.initialChildren) restoreChildOrder(registry, parent, recorded);
  }
  return {};
}

}  // namespace

Result<bool> resizeWithContent(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                               const std::vector<ecs::Entity>& blocks, float width, float height) {
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > FLT_EPSILON) || !(height > FLT_EPSILON)) {
    return false;
  }
  auto& main = services.get<entities::MainEntitiesService>();
  (void)services.get<entities::SystemService>();
  (void)services.get<designblocks::DesignBlocksRegistry>();
  QOR_TRY(const entities::UpToDate fresh, everySystemAgain(services));
  auto& registry = entities.registry;
  const Entity root = DBU::findRootScene(entities);
  const RestoreGuard guard(services, entities, main);

  std::vector<layout::InitialPageSize> initialSizes;
  if (isFreeScene(registry, root) && registry.allOf<scene::Children>(root)) {
    initialSizes = layout::recordInitialPageSizes(entities, root);
  }

  const SavedPositions positions = savePositions(entities, blocks);
  Pass pass;
  for (const bool apply : {false, true}) {
    pass.apply = apply;
    for (const Entity b : blocks) QOR_TRY_VOID(resizeOne(services, entities, fresh, root, b, width, height, pass));
    if (apply) continue;
    if (auto refused = checkContentFactor(pass, width, height); !refused.hasValue()) {
      undoMeasurePass(entities, pass, positions);
      return std::move(refused).error();
    }
  }

  if (isFreeScene(registry, root)) {
    // The pages are arranged by their sizes and positions, not their frames.
    QOR_TRY_VOID(upToDateAgain(services));
    layout::arrangePagesAfterResize(entities, root, blocks, initialSizes);
  }
  return true;
}

}  // namespace qor::operations
