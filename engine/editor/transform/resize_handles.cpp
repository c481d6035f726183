/*
 * Brings the resize handle entities in line with what the first block currently allows.
 * syncResizeHandles derives sizes, then the free room, then a map from relative position to shown
 * flag; existing handle entities are matched against that map, restyled or destroyed, and the
 * entries left over become new entities. A position mapped to false still gets an entity, which
 * stays invisible until it is hovered or dragged, while a position absent from the map gets none.
 * The block list must not be empty, and the behaviour components have to be ensured before they
 * are read.
 */
#include "engine/editor/transform/resize_handles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using Position = std::pair<float, float>;
// Required handles: relative position to shown flag.
using Required = std::map<Position, bool>;

// Lengths already multiplied by the pixel ratio. The hit sizes exceed the drawn ones, so a handle
// can be grabbed slightly beside its visible shape.
struct Sizes {
  float corner, cornerHit, edgeHit, margin, inset;
  glm::vec2 edgeBar;
};

Sizes sizesFor(const HandleMeasures& m) {
  const float p = m.pixelRatio;
  const bool t = m.touch;
  const bool crop = m.modes.cropContain;
  // With a mouse at pixel ratio 2 outside crop mode, the corner is drawn at 18 and hit at 36. The
  // inset is non-zero for touch alone, where it trims the 32 hit size back to 18 in the room
  // checks.
  return Sizes{(crop ? (t ? 22.0f : 16.0f) : (t ? 11.0f : 9.0f)) * p,
               (t ? 32.0f : (crop ? 19.0f : 18.0f)) * p,
               (t ? 32.0f : 13.0f) * p,
               (t ? 7.0f : 2.0f) * p,
               (t ? 7.0f : 0.0f) * p,
               glm::vec2(t ? 22.0f : 16.0f, 5.0f) * p};
}

// Read from the block's shape, else its fill, else the block itself.
template <typename T>
T behaviourOf(const ecs::Registry& reg, ecs::Entity block) {
  // A valid shape without the component does not end the search; the fill and then the block are
  // still tried. The validity check comes first because the stored entity may have been destroyed
  // since.
  if (const auto* shape = reg.tryGet<db::DesignBlockShape>(block); shape && reg.valid(shape->value)) {
    if (const auto* b = reg.tryGet<T>(shape->value)) return *b;
  }
  if (const auto* fill = reg.tryGet<db::Fill>(block); fill && reg.valid(fill->value)) {
    if (const auto* b = reg.tryGet<T>(fill->value)) return *b;
  }
  const auto* own = reg.tryGet<T>(block);
  return own != nullptr ? *own : T{};
}

bool isAuto(const layout::LayoutValue& value) { return value.unit == layout::LayoutUnit::Auto; }

// What fits on the block's frame as it appears on screen. alongX serves the top and bottom edges,
// which run horizontally, and alongY the left and right ones.
struct Room {
  bool edges = false;
  bool corners = false;
  bool alongX = false;
  bool alongY = false;
  bool rightShown = false;
  bool cornerShown[4] = {false, false, false, false};  // (0,0), (0,1), (1,0), (1,1)
};

// Decides what is shown, not what exists: a handle without room stays in the map with a false
// flag.
Room measureRoom(const ecs::Registry& reg, ecs::Entity first, const HandleMeasures& m, const Sizes& s, bool edges,
                 bool corners) {
  Room r{edges, corners};
  // Without a frame there is nothing to measure, so the permissions alone decide.
  if (!m.hasFrame) {
    r.alongX = r.alongY = r.rightShown = edges;
    std::fill(std::begin(r.cornerShown), std::end(r.cornerShown), corners);
    return r;
  }
  // With a mouse, pixel ratio 1, stroke 1.5 and no crop mode this is 16 + 1.5 + 9 + 2 = 28.5, so a
  // 40 by 20 frame has room along X but not along Y.
  const float need = ((m.touch ? 22.0f : 16.0f) * m.pixelRatio) + m.strokeWidth + s.corner + s.margin;
  r.alongX = edges && m.zoomSize.x >= need;
  r.alongY = edges && m.zoomSize.y >= need;
  if (corners) {
    const float q = s.cornerHit - 2.0f * s.inset;
    const bool fx = q <= m.zoomSize.x;
    const bool fy = q <= m.zoomSize.y;
    // The top-left corner stays however small the frame is, and the others drop out in stages.
    // With q = 18, a 10 by 40 frame keeps (0,0) and (1,1), and a 10 by 10 frame keeps (0,0) alone.
    r.cornerShown[0] = true;
    r.cornerShown[1] = r.cornerShown[2] = fx && fy;
    r.cornerShown[3] = fx || fy;
  }
  r.rightShown = r.alongY;
  const auto* size = reg.tryGet<layout::Size>(first);
  // A low text block whose width is not automatic keeps its right edge handle so that its width
  // can still be changed; the three other corners give way to it.
  if (reg.allOf<db::Text>(first) && (size == nullptr || !isAuto(size->width)) && edges && !r.alongY) {
    r.rightShown = true;
    r.cornerShown[1] = r.cornerShown[2] = r.cornerShown[3] = false;
  }
  return r;
}

// The two edges of one axis by their edge mode; `low` and `high` are the
// edges' positions, `lowShown`/`highShown` their room.
void addEdges(Required& out, std::uint32_t mode, bool autoSized, bool touch, Position low, Position high,
              bool lowShown, bool highShown) {
  // Modes 0 and 1 follow the measured room, while mode 2 and a non-automatic mode 3 show both
  // edges regardless of it. An automatic size leaves hidden handles in modes 1 and 3 with a mouse,
  // and none at all on touch.
  const auto both = [&](bool shown) { out[low] = shown, out[high] = shown; };
  switch (mode) {
    case 0:
      if (!autoSized) out[low] = lowShown, out[high] = highShown;
      break;
    case 1:
      if (autoSized) {
        if (!touch) both(false);
      } else {
        out[low] = lowShown, out[high] = highShown;
      }
      break;
    case 2:
      if (!autoSized) both(true);
      break;
    case 3:
      if (!autoSized || !touch) both(!autoSized);
      break;
    default:  // 4, and any unknown mode: no handles on these edges.
      break;
  }
}

// The keys are exact floats, so the literals here must equal the normalised coordinates that
// syncResizeHandles looks up.
Required requiredHandles(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                         ecs::Entity first, const HandleMeasures& m, const Room& room) {
  const auto& reg = entities.registry;
  Required out;
  const auto edge = behaviourOf<EdgeHandleBehavior>(reg, first);
  const bool page = reg.allOf<db::PageTag>(first);
  const bool pageFixed = page && settings.page.restrictResizeInteractionToFixedAspectRatio;
  // Cropping counts as unavailable for a block that cannot be cropped, and also when direct
  // double-click selection is set and the scope denies it. It removes the edge handles of blocks
  // whose edge flag is set.
  const bool cropUnavailable =
      !db::DesignBlockUtils::isCroppable(entities, first) ||
      (settings.doubleClickSelectionMode == settings::DoubleClickSelectionMode::Direct &&
       !db::isAllowedByScope(entities, settings, "layer/crop", first));
  const auto* size = reg.tryGet<layout::Size>(first);
  if (room.edges && !(edge.flag && cropUnavailable) && !pageFixed) {
    addEdges(out, edge.leftRightMode, size != nullptr && isAuto(size->width), m.touch, {0.0f, 0.5f}, {1.0f, 0.5f},
             room.alongY, room.rightShown);
    addEdges(out, edge.topBottomMode, size != nullptr && isAuto(size->height), m.touch, {0.5f, 0.0f},
             {0.5f, 1.0f}, room.alongX, room.alongX);
  }
  if (room.corners) {
    // A freely resizable page gets the bottom-right corner alone. A page held to its aspect ratio
    // gets all four corners and, by the condition above, no edges.
    if (page && !pageFixed) {
      out[{1.0f, 1.0f}] = room.cornerShown[3];
    } else {
      out[{0.0f, 0.0f}] = room.cornerShown[0];
      out[{0.0f, 1.0f}] = room.cornerShown[1];
      out[{1.0f, 0.0f}] = room.cornerShown[2];
      out[{1.0f, 1.0f}] = room.cornerShown[3];
    }
  }
  return out;
}

// The defaults mean "nothing clickable": with all three set, applyClickRule removes the tag at
// every position.
struct ClickFlags {
  bool widthAuto = true;
  bool heightAuto = true;
  bool bothAuto = true;
};

// Real values are filled in just for a single, unlocked text block edited with a mouse in a
// transform-like mode; otherwise the defaults stand.
ClickFlags clickFlags(const ecs::Registry& reg, const HandleMeasures& m) {
  ClickFlags f;
  if (!m.modes.transformLike || m.locked || m.touch || m.blocks.size() != 1) return f;
  const ecs::Entity b = m.blocks.front();
  const auto* size = reg.tryGet<layout::Size>(b);
  if (size == nullptr || !reg.allOf<db::Text>(b)) return f;
  f.widthAuto = isAuto(size->width);
  f.heightAuto = isAuto(size->height);
  f.bothAuto = f.widthAuto && f.heightAuto;
  return f;
}

void applyClickRule(ecs::Registry& reg, ecs::Entity handle, Position at, const ClickFlags& f) {
  const bool cx = isCentred(at.first);
  const bool cy = isCentred(at.second);
  // A top or bottom handle is clickable when the height is not automatic, a left or right one when
  // the width is not, and a corner when at least one is not. Text with a fixed width and automatic
  // height therefore has clickable sides and corners, but no clickable top or bottom.
  const bool notClickable = (!cx || f.heightAuto) && (!cy || f.widthAuto) && (cx || cy || f.bothAuto);
  if (notClickable) {
    reg.remove<HandleCanBeClickedTag>(handle);
  } else if (!reg.allOf<HandleCanBeClickedTag>(handle)) {
    reg.emplace<HandleCanBeClickedTag>(handle);
  }
}

// The references point at locals of syncResizeHandles, so this must not outlive that call. The
// edge behaviour is held by value because behaviourOf returns a temporary.
struct StyleInputs {
  const HandleMeasures& m;
  const Sizes& s;
  EdgeHandleBehavior edge;
  const Required& shownBy;
  bool cornersAllowed;
};

bool shownAt(const Required& r, Position p) {
  const auto it = r.find(p);
  return it != r.end() && it->second;
}

// Tells whether a shown corner shares this edge, in which case restyle shortens the edge's hit
// area so the two do not compete.
bool cornerNeighbour(const StyleInputs& in, Position at) {
  if (!in.cornersAllowed) return false;
  const auto& r = in.shownBy;
  if (isCentred(at.second)) {  // left or right edge
    return shownAt(r, {at.first, 0.0f}) || shownAt(r, {at.first, 1.0f});
  }
  return shownAt(r, {0.0f, at.second}) || shownAt(r, {1.0f, at.second});
}

// Used for both kept and new handles, so it replaces components that may already be there and
// checks for tags before adding them.
void restyle(ecs::Registry& reg, ecs::Entity handle, Position at, bool shown, const StyleInputs& in) {
  const HandleMeasures& m = in.m;
  const bool cx = isCentred(at.first);
  const bool cy = isCentred(at.second);
  const bool corner = !cx && !cy;
  const std::uint32_t mode = cy ? in.edge.leftRightMode : in.edge.topBottomMode;
  const bool squareEdge = !corner && mode == 3;
  // During a drag the hover tag is ignored, so passing over another handle does not light it up.
  const bool highlighted = reg.allOf<DragState>(handle) || (reg.allOf<HoveredHandleTag>(handle) && !m.dragInProgress);
  const float along = cx ? m.hitSize.x : m.hitSize.y;
  scene::HandleStyle style;
  glm::vec2 hit;
  if (corner) {
    style.shape = m.modes.cropContain ? scene::HandleShape::CornerBracket : scene::HandleShape::Circle;
    style.size = glm::vec2(in.s.corner);
    style.bracketThickness = m.modes.cropContain ? 5.0f : 0.0f;
    style.cornerRadius = 1.0f;
    hit = glm::vec2(in.s.cornerHit);
  } else {
    const bool neighbour = cornerNeighbour(in, at);
    const float e = in.s.edgeHit;
    style.shape = scene::HandleShape::Rectangle;
    style.size = squareEdge ? glm::vec2((m.touch ? 11.0f : 9.0f) * m.pixelRatio) : in.s.edgeBar;
    style.cornerRadius = squareEdge ? 1.0f : 3.0f;
    // For an edge 100 long with a mouse and pixel ratio 1, a neighbouring corner takes 18 off the
    // hit length and leaves 82. A square handle with stroke 1.5 loses 2 * 1.5 + 9 = 12 and leaves
    // 88.
    const float cut = neighbour ? (squareEdge ? 2.0f * m.strokeWidth + in.s.corner : in.s.cornerHit - 2.0f * in.s.inset)
                                : 0.0f;
    // The first component runs along the edge and the second across it, for vertical edges too.
    // The maximum keeps a short edge from getting a tiny or negative hit length.
    hit = glm::vec2(std::max(e, along - cut), e);
  }
  style.fillColor = highlighted ? m.accentColor : m.fillColor;
  style.strokeColor = style.iconColor = highlighted ? m.fillColor : m.accentColor;
  style.strokeWidth = m.strokeWidth;
  style.reserved = 4;
  style.dropShadow = highlighted;
  reg.emplaceOrReplace<scene::HandleStyle>(handle, std::move(style));
  reg.emplaceOrReplace<HandleScreenDimensions>(handle, HandleScreenDimensions{hit});
  if (!corner && in.edge.flag) {
    if (!reg.allOf<ElementAutoCropHandleTag>(handle)) reg.emplace<ElementAutoCropHandleTag>(handle);
  } else if (!corner) {
    reg.remove<ElementAutoCropHandleTag>(handle);
  }
  reg.emplaceOrReplace<HandleSortingOrder>(handle, HandleSortingOrder{corner ? (shown ? 3 : 1) : (shown ? 4 : 2)});
  // While a drag runs, shown handles disappear except for the dragged one. A handle without room
  // does the reverse and appears once it is highlighted.
  const bool invisible = shown ? (m.dragInProgress && !highlighted) : !highlighted;
  if (invisible && !reg.allOf<HandleInvisibleTag>(handle)) reg.emplace<HandleInvisibleTag>(handle);
  if (!invisible) reg.remove<HandleInvisibleTag>(handle);
}

// Must run before anything reads the behaviours, since behaviourOf falls back to the block's own
// component.
void ensureBehaviours(ecs::Registry& reg, ecs::Entity first, const settings::QORSettings& settings) {
  if (!reg.allOf<CornerHandleBehavior>(first)) reg.emplace<CornerHandleBehavior>(first, CornerHandleBehavior{1});
  if (!reg.allOf<EdgeHandleBehavior>(first)) reg.emplace<EdgeHandleBehavior>(first);
  if (!reg.allOf<db::PageTag>(first)) return;
  // Corner mode 2 makes the resize interaction keep the aspect ratio. The setting can change at
  // any time, so a page's mode is compared on each call and replaced when it differs.
  const std::uint32_t mode = settings.page.restrictResizeInteractionToFixedAspectRatio ? 2u : 1u;
  if (reg.get<CornerHandleBehavior>(first).mode != mode) reg.replace<CornerHandleBehavior>(first, CornerHandleBehavior{mode});
}

}  // namespace

// The tolerance absorbs rounding in stored positions: 0.50000006 is centred, 0.5001 is not.
bool isCentred(float coordinate) { return std::abs(coordinate - 0.5f) < 1.1920929e-7f; }

void syncResizeHandles(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                       const HandleMeasures& m) {
  auto& reg = entities.registry;
  const ecs::Entity first = m.blocks.front();
  ensureBehaviours(reg, first, settings);
  const Sizes s = sizesFor(m);
  const auto& g = settings.controlGizmo;
  // Edge handles need exactly one block with neither a fixed size nor a fixed aspect ratio.
  // Corners are less strict: they also serve several blocks and a fixed aspect ratio, but not a
  // fixed size.
  const bool single = m.blocks.size() == 1 && !reg.anyOf<db::FixedSizeTag, db::FixedAspectRatioTag>(first);
  const bool edgeGroup = m.modes.cropContain ? g.showCropHandles
                                             : m.modes.resizeEnabled && (m.modes.transformLike ||
                                                                         (m.modes.text && m.modes.resizeAlways));
  const bool edges = edgeGroup && single && !m.borrowed;
  const bool cornerGroup = m.modes.cropContain ? g.showCropScaleHandles
                                               : m.modes.scaleEnabled && (m.modes.transformLike ||
                                                                          (m.modes.text && m.modes.scaleAlways));
  const bool corners = cornerGroup && behaviourOf<CornerHandleBehavior>(reg, first).mode != 0 &&
                       !reg.allOf<db::FixedSizeTag>(first);
  const Room room = measureRoom(reg, first, m, s, edges, corners);
  Required required = requiredHandles(entities, settings, first, m, room);
  // The copy is needed because the loop below erases entries from the original, while
  // cornerNeighbour has to see all the corners throughout.
  const Required shownBy = required;
  const ClickFlags flags = clickFlags(reg, m);
  const StyleInputs in{m, s, behaviourOf<EdgeHandleBehavior>(reg, first), shownBy, corners};
  std::vector<ecs::Entity> existing;
  // Collected up front so that no view is being iterated while entities are destroyed and
  // components replaced.
  for (const ecs::Entity e : reg.view<ElementResizeHandleTag, RelativeResizeHandlePosition>()) existing.push_back(e);
  for (const ecs::Entity e : existing) {
    const glm::vec2 v = reg.get<RelativeResizeHandlePosition>(e).value;
    // Nearly centred values are set to exactly 0.5, as the map lookup compares floats exactly and
    // would otherwise miss the edge entry.
    const Position at{isCentred(v.x) ? 0.5f : v.x, isCentred(v.y) ? 0.5f : v.y};
    const auto it = required.find(at);
    if (it == required.end()) {
      entities.destroyEntity(e);
      continue;
    }
    restyle(reg, e, at, it->second, in);
    applyClickRule(reg, e, at, flags);
    // Erasing marks the position as served. A second handle at the same position then finds no
    // entry and is destroyed, and the loop below creates just the missing ones.
    required.erase(it);
  }
  for (const auto& [at, shown] : required) {
    const ecs::Entity e = reg.create();
    reg.emplace<HandleTag>(e);
    reg.emplace<TransformEditHandleTag>(e);
    applyClickRule(reg, e, at, flags);
    reg.emplace<DragHandleTag>(e);
    reg.emplace<ElementResizeHandleTag>(e);
    reg.emplace<RelativeResizeHandlePosition>(e, RelativeResizeHandlePosition{{at.first, at.second}});
    reg.emplace<HandleCursorType>(e, HandleCursorType{CursorType::Resize});
    restyle(reg, e, at, shown, in);
  }
}

}  // namespace qor::editor
