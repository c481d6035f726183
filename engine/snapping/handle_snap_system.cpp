#include "engine/snapping/handle_snap_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/effective_grid_settings.h"
#include "engine/snapping/grid_snap_lines.h"
#include "engine/snapping/pixel_snapping.h"
#include "engine/snapping/snap_candidates.h"

namespace qor::snapping {

namespace {

namespace db = designblocks;
using Entities = entities::SceneEntitiesService;

struct Drag {
  std::set<ecs::Entity> dragged;
  std::set<ecs::Entity> hosts;
  bool freeLayout = false;
};

Drag draggedAndHosts(const Entities& entities, const settings::QORSettings& settings) {
  const auto& reg = entities.registry;
  Drag d;
  const ecs::Entity root = scene::findRootScene(entities);
  const auto* props = root != ecs::nullEntity ? reg.tryGet<db::SceneProps>(root) : nullptr;
  d.freeLayout = props != nullptr && props->layout == types::SceneLayout::Free;
  for (const ecs::Entity b : const_cast<ecs::Registry&>(reg).view<selection::SelectedTag, db::PageRef>()) {
    const ecs::Entity page = reg.get<db::PageRef>(b).value;
    if (page == b) {
      if (d.freeLayout) d.dragged.insert(b);
      continue;
    }
    const auto groups = db::DesignBlockUtils::getAncestors(b, entities);
    const bool adopter = settings.role == core::EditorRole::Adopter && !groups.empty();
    const ecs::Entity top = adopter ? groups.back() : b;
    d.dragged.insert(top);
    if (adopter || reg.allOf<db::Group>(top)) {
      for (const ecs::Entity c : db::DesignBlockUtils::getChildren(top, entities, true, false)) d.dragged.insert(c);
    }
    d.hosts.insert(page);
  }
  return d;
}

// The candidate's snap points, unless it is hidden from snapping, lacks
// what placing it needs, or lies outside the view.
void collectBlock(Entities& entities, db::DesignBlocksRegistry& types, ecs::Entity block, const glm::mat4& screen,
                  glm::vec2 resolution, std::vector<SnapPoint>& out) {
  const auto& reg = entities.registry;
  if (!reg.valid(block) || reg.allOf<DoNotSnapToTag>(block)) return;
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(block);
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  const auto* type = reg.tryGet<db::DesignBlockType>(block);
  if (frame == nullptr || world == nullptr || type == nullptr) return;
  db::IDesignBlock* blockType = types.tryGet(type->key);
  if (blockType == nullptr) return;
  const glm::mat4 m = screen * world->value;
  const auto box = db::DesignBlockUtils::transformFrameBounds(m, *frame, glm::vec4(0.0f));
  if (box.min.x > resolution.x || box.min.y > resolution.y || box.max.x < 0.0f || box.max.y < 0.0f) return;
  blockType->collectSnapPoints(entities, block, m, out);
}

void roundToPixels(std::vector<SnapPoint>& points, const glm::mat4& screen) {
  const glm::mat4 toWorld = types::invertTransform(screen);
  for (SnapPoint& p : points) {
    const glm::vec2 world = glm::round(glm::vec2(toWorld * glm::vec4(p.position, 0.0f, 1.0f)));
    p.position = glm::vec2(screen * glm::vec4(world, 0.0f, 1.0f));
  }
}

// The lines of the grids of the host pages that snap, after every block.
void collectGridLines(const Entities& entities, const settings::QORSettings& settings, const Drag& d,
                      const glm::mat4& screen, std::vector<SnapPoint>& out) {
  const auto& reg = entities.registry;
  for (const ecs::Entity page : d.hosts) {
    const settings::GridSettings grid = editor::getEffectiveGridSettings(entities, page, settings);
    const auto* frame = reg.tryGet<db::DesignBlockFrame>(page);
    const auto* world = reg.tryGet<scene::LocalToWorld>(page);
    if (!grid.enabled || !grid.snapEnabled || frame == nullptr || world == nullptr) continue;
    const glm::vec2 size(frame->dimensions.x, frame->dimensions.y);
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !(size.x > 0.0f) || !(size.y > 0.0f)) continue;
    const glm::mat4 m = screen * world->value;
    addGridSnapLines(out, m, size, grid.spacingX, glm::vec2(0.0f, 1.0f));
    addGridSnapLines(out, m, size, grid.spacingY, glm::vec2(1.0f, 0.0f));
  }
}

// A dragged vector anchor aligns with the other anchors of the path that
// are not dragged with it: a vertical and a horizontal line through each.
void collectAnchorPoints(const ecs::Registry& reg, ecs::Entity handle, std::vector<SnapPoint>& out) {
  auto& r = const_cast<ecs::Registry&>(reg);
  std::vector<glm::vec2> anchors;
  for (const ecs::Entity e : r.view<editor::VectorAnchorHandleTag, editor::HandleScreenPosition>(
           ecs::exclude<editor::SelectedVectorAnchorTag>)) {
    if (e != handle) anchors.push_back(reg.get<editor::HandleScreenPosition>(e).value);
  }
  out.reserve(out.size() + anchors.size() * 2);
  for (const glm::vec2 p : anchors) {
    for (const glm::vec2 axis : {glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 0.0f)}) {
      SnapPoint point;
      point.position = p, point.axis = axis, point.fraction = 0.5f;
      point.guideStart = point.guideEnd = p;
      point.isPointSnap = true;
      out.push_back(point);
    }
  }
}

SnapCandidates collectCandidates(Entities& entities, db::DesignBlocksRegistry& types, const settings::QORSettings& settings,
                                 const Drag& d, const glm::mat4& screen, glm::vec2 resolution, bool round,
                                 ecs::Entity anchorHandle) {
  SnapCandidates c;
  const auto& reg = entities.registry;
  for (const ecs::Entity page : d.hosts) {
    const std::size_t before = c.points.size();
    collectBlock(entities, types, page, screen, glm::vec2(3.4028235e38f), c.points);
    for (std::size_t i = before; i < c.points.size(); ++i) c.points[i].isPageSnapPoint = true;
  }
  for (const ecs::Entity page : d.hosts) {
    std::vector<ecs::Entity> children = db::DesignBlockUtils::getChildren(page, entities, true, false);
    std::sort(children.begin(), children.end());
    for (const ecs::Entity child : children) {
      if (!d.dragged.contains(child)) collectBlock(entities, types, child, screen, resolution, c.points);
    }
  }
  const ecs::Entity root = scene::findRootScene(entities);
  if (d.freeLayout && root != ecs::nullEntity) {
    for (const ecs::Entity child : db::DesignBlockUtils::getChildren(root, entities, false, false)) {
      if (reg.allOf<db::PageTag>(child) && !d.dragged.contains(child)) {
        collectBlock(entities, types, child, screen, resolution, c.points);
      }
    }
  }
  if (round) roundToPixels(c.points, screen);
  collectGridLines(entities, settings, d, screen, c.points);
  if (anchorHandle != ecs::nullEntity) collectAnchorPoints(reg, anchorHandle, c.points);
  return c;
}

}  // namespace

namespace {

struct Box {
  glm::vec2 min{3.4028235e38f};
  glm::vec2 max{-3.4028235e38f};
};

Box draggedBox(const Entities& entities, const std::set<ecs::Entity>& dragged, const glm::mat4& screen) {
  Box box;
  for (const ecs::Entity e : dragged) {
    const auto* frame = entities.registry.tryGet<db::DesignBlockFrame>(e);
    const auto* world = entities.registry.tryGet<scene::LocalToWorld>(e);
    if (frame == nullptr || world == nullptr) continue;
    const auto b = db::DesignBlockUtils::transformFrameBounds(screen * world->value, *frame, glm::vec4(0.0f));
    box.min = glm::min(box.min, b.min);
    box.max = glm::max(box.max, b.max);
  }
  return box;
}

// Appends the guide of entry `at` of a look-up list, given the dragged
// element's segments.
void appendListed(const SnapList& list, std::size_t at, const GuideFrame& frame, std::vector<SnapLine>& out) {
  addElementSegment(out.emplace_back(list.lines[at]), list.across[at], frame);
}

// Whether the guides of `list` within `epsilon` of `chosen` are the whole
// of `stretch` in collection order, the usual case, so that they can be
// copied at once.
bool isWholeStretch(const SnapList& list, const NearStretch& stretch, float chosen, float epsilon) {
  const auto& values = list.values;
  return stretch.first == stretch.last || (stretch.ordered && isNear(values[stretch.first], chosen, epsilon) &&
                                           isNear(values[stretch.last - 1], chosen, epsilon));
}

static_assert(std::is_trivially_copyable_v<SnapLine>, "guides are copied as bytes");

// Writes the guides of a whole stretch to `to`, given the dragged element's
// segments.
void copyStretch(const SnapList& list, const NearStretch& stretch, const GuideFrame& frame, SnapLine* to) {
  const std::size_t count = stretch.last - stretch.first;
  if (count == 0) return;
  std::memcpy(static_cast<void*>(to), list.lines.data() + stretch.first, count * sizeof(SnapLine));
  if (!frame.hasBox) return;
  // A copy of its own, which the writes below cannot touch.
  const GuideFrame f = frame;
  const GuideAcross* across = list.across.data() + stretch.first;
  for (std::size_t k = 0; k < count; ++k) addElementSegment(to[k], across[k], f);
}

// The guides of one look-up list within `epsilon` of `chosen`, in
// collection order, after those in `out`.
void appendNear(const SnapList& list, float chosen, float epsilon, const GuideFrame& frame, std::vector<SnapLine>& out) {
  const NearStretch stretch = nearStretch(list, chosen, epsilon);
  if (!isWholeStretch(list, stretch, chosen, epsilon)) {
    forEachNear(list, stretch, chosen, epsilon, [&](std::size_t at) { appendListed(list, at, frame, out); });
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + (stretch.last - stretch.first));
  copyStretch(list, stretch, frame, out.data() + start);
}

// Puts the guides of `list` within `epsilon` of `chosen` in place of the
// first `count` guides of `out`, moving the rest of `out` up or down as
// their number changed. False, with `out` untouched, when they are not one
// whole stretch.
bool replaceFront(const SnapList& list, float chosen, float epsilon, const GuideFrame& frame, std::size_t count,
                  std::vector<SnapLine>& out) {
  const NearStretch stretch = nearStretch(list, chosen, epsilon);
  if (!isWholeStretch(list, stretch, chosen, epsilon)) return false;
  const std::size_t now = stretch.last - stretch.first;
  const std::size_t rest = out.size() - count;
  if (now > count) out.resize(now + rest);
  if (now != count && rest > 0) {
    std::memmove(static_cast<void*>(out.data() + now), out.data() + count, rest * sizeof(SnapLine));
  }
  if (now < count) out.resize(now + rest);
  copyStretch(list, stretch, frame, out.data());
  return true;
}

struct Snapped {
  glm::vec2 position;
  // Free movement: the guides, as places in the collection with their
  // list, to be merged in collection order. Along a movement axis: the
  // kept snap points.
  std::vector<std::pair<std::uint32_t, std::pair<const SnapList*, std::size_t>>> listed;
  std::vector<std::uint32_t> kept;
};

Snapped snapElementMove(const SnapCandidates& c, glm::vec2 cur, glm::vec2 off, glm::vec2 size, float t) {
  const glm::vec2 k = size * 0.5f + off;
  Snapped s{cur, {}, {}};
  const int x = nearestSnapValue(c.alongY, cur.x - k.x, t);
  const int y = nearestSnapValue(c.alongX, cur.y - k.y, t);
  if (x >= 0) s.position.x = c.alongY.values[static_cast<std::size_t>(x)].value + k.x;
  if (y >= 0) s.position.y = c.alongX.values[static_cast<std::size_t>(y)].value + k.y;
  return s;
}

Snapped snapFree(const SnapCandidates& c, glm::vec2 cur, glm::vec2 off, float t) {
  const glm::vec2 q = cur - off;
  glm::vec2 to = q;
  const int x = nearestSnapValue(c.verticalX, q.x, t);
  const int y = nearestSnapValue(c.horizontalY, q.y, t);
  if (x >= 0) to.x = c.verticalX.values[static_cast<std::size_t>(x)].value;
  if (y >= 0) to.y = c.horizontalY.values[static_cast<std::size_t>(y)].value;
  Snapped s{cur + (to - q), {}, {}};
  for (const auto& [list, chosen] : {std::pair{&c.verticalX, to.x}, std::pair{&c.horizontalY, to.y}}) {
    forEachNear(*list, nearStretch(*list, chosen, t * 0.01f), chosen, t * 0.01f,
                [&](std::size_t at) { s.listed.push_back({list->values[at].index, {list, at}}); });
  }
  std::sort(s.listed.begin(), s.listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return s;
}

// Along a movement axis: the handle stays on the line and meets the snap
// lines that cross it.
Snapped snapAlongAxis(const SnapCandidates& c, glm::vec2 cur, glm::vec2 start, const HandleMovementAxis& axis, float t) {
  const glm::vec2 o = axis.origin;
  const glm::vec2 d = axis.direction;
  const bool byX = std::abs(d.y) <= std::abs(d.x);
  std::vector<std::pair<float, std::uint32_t>> kept;
  for (std::uint32_t i = 0; i < c.points.size(); ++i) {
    const glm::vec2 p = c.points[i].position;
    const glm::vec2 a = c.points[i].axis;
    const float den = d.x * a.y - d.y * a.x;
    if (std::abs(den) <= 0.0001f) continue;
    const float cp = p.x * a.y - p.y * a.x;
    const float co = o.x * d.y - o.y * d.x;
    kept.emplace_back(byX ? ((cp * d.x - a.x * co) / den - o.x) / d.x : ((cp * d.y - a.y * co) / den - o.y) / d.y, i);
  }
  const float k = glm::dot(cur - start, d) / glm::dot(d, d);
  const glm::vec2 q = start + k * d;
  const float own = byX ? (q.x - o.x) / d.x : (q.y - o.y) / d.y;
  float chosen = own;
  float best = t;
  for (const auto& [value, index] : kept) {
    if (std::abs(value - own) < best) best = std::abs(value - own), chosen = value;
  }
  Snapped s{o + chosen * d, {}, {}};
  for (const auto& [value, index] : kept) {
    if (std::abs(value - chosen) < t * 0.01f) s.kept.push_back(index);
  }
  return s;
}

bool isShown(const ShownGuides& shown, float chosen, float epsilon, glm::vec2 span, bool hasBox) {
  return shown.valid && shown.value == chosen && shown.epsilon == epsilon && shown.span == span &&
         shown.hasBox == hasBox;
}

void markShown(ShownGuides& shown, float chosen, float epsilon, glm::vec2 span, bool hasBox, std::size_t count) {
  shown.valid = true, shown.value = chosen, shown.epsilon = epsilon, shown.span = span, shown.hasBox = hasBox;
  shown.count = count;
}

// The guides of one list of an element move, kept from the last step while
// nothing they depend on changed: a handle held at a snap, or moving along
// the other axis, repeats the same guides from every block in line. Sets
// `rebuilt` when the list had to be made anew.
const std::vector<SnapLine>& shownNear(SnapList& list, float chosen, float epsilon, glm::vec2 span,
                                       const GuideFrame& frame, bool& rebuilt) {
  ShownGuides& shown = list.shown;
  if (isShown(shown, chosen, epsilon, span, frame.hasBox)) return shown.lines;
  rebuilt = true;
  shown.lines.clear();
  appendNear(list, chosen, epsilon, frame, shown.lines);
  markShown(shown, chosen, epsilon, span, frame.hasBox, shown.lines.size());
  return shown.lines;
}

// The element move's guides: those of the vertical lines at the new x, then
// those of the horizontal lines at the new y. `out` holds the last step's
// guides: while the vertical ones are the last step's they stay at its
// front, and while the horizontal ones are they stay at its back, moved up
// or down when the number of vertical ones changed; anything else is made
// anew. The horizontal ones are kept in their list too, to follow vertical
// ones made anew.
void moveGuides(SnapCandidates& c, glm::vec2 position, glm::vec2 off, const Box& box, float t, std::vector<SnapLine>& out) {
  const glm::vec2 size = box.max - box.min;
  const glm::vec2 k = size * 0.5f + off;
  const bool hasBox = box.min.x < box.max.x && box.min.y < box.max.y;
  const GuideFrame frame(c.toWorld, box.min, box.max, hasBox);
  const float epsilon = t * 0.01f;
  const float x = position.x - k.x;
  const glm::vec2 spanY{box.min.y, box.max.y};
  ShownGuides& vertical = c.alongY.shown;
  bool rebuilt = false;
  const auto& horizontal = shownNear(c.alongX, position.y - k.y, epsilon, {box.min.x, box.max.x}, frame, rebuilt);
  const bool last = vertical.valid && out.size() == vertical.count + horizontal.size();
  if (last && isShown(vertical, x, epsilon, spanY, hasBox)) {
    if (!rebuilt) return;
    out.resize(vertical.count);
  } else if (last && !rebuilt && replaceFront(c.alongY, x, epsilon, frame, vertical.count, out)) {
    markShown(vertical, x, epsilon, spanY, hasBox, out.size() - horizontal.size());
    return;
  } else {
    out.clear();
    appendNear(c.alongY, x, epsilon, frame, out);
    markShown(vertical, x, epsilon, spanY, hasBox, out.size());
  }
  out.insert(out.end(), horizontal.begin(), horizontal.end());
}

// The guides of free movement or of movement along an axis.
void otherGuides(const SnapCandidates& c, const Snapped& s, const Box& box, bool anchor, std::vector<SnapLine>& out) {
  const bool hasBox = box.min.x < box.max.x && box.min.y < box.max.y && !anchor;
  const GuideFrame frame(c.toWorld, box.min, box.max, hasBox);
  out.clear();
  out.reserve(s.listed.size() + s.kept.size());
  for (const auto& [index, place] : s.listed) appendListed(*place.first, place.second, frame, out);
  for (const std::uint32_t index : s.kept) {
    const SnapPoint& p = c.points[index];
    addElementSegment(out.emplace_back(worldGuide(p, c.toWorld)), guideAcross(p), frame);
  }
}

}  // namespace

void HandleSnapSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const auto* selected = reg.findStorage<selection::SelectedTag>();
  if (selected == nullptr || selected->empty()) return;
  const auto& settings =
      getSingletonComponent<settings::QORSettings>(registry.get<entities::MainEntitiesService>().registry);
  auto& types = registry.get<db::DesignBlocksRegistry>();
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<editor::DragHandleTag, editor::HandleDragCurrentPosition, editor::DragState,
                                      PositionSnappingTag>(ecs::exclude<FinishSnappingTag>)) {
    handles.push_back(e);
  }
  for (const ecs::Entity h : handles) {
    const Drag d = draggedAndHosts(entities, settings);
    if (std::any_of(d.dragged.begin(), d.dragged.end(), [&](ecs::Entity e) { return !reg.valid(e); })) continue;
    const ecs::Entity sceneBlock =
        d.dragged.empty() ? scene::findRootScene(entities) : scene::getSceneOf(entities, *d.dragged.begin());
    const ecs::Entity camera = scene::findCameraOfScene(entities, sceneBlock);
    const auto* cam = camera != ecs::nullEntity ? reg.tryGet<db::Camera>(camera) : nullptr;
    const auto* start = reg.tryGet<editor::HandleDragStartPosition>(h);
    if (cam == nullptr || start == nullptr) continue;
    const glm::mat4 screen = scene::getCameraMatrix(entities, sceneBlock, camera);
    const float t = settings.positionSnappingThreshold * cam->pixelRatio;
    const Box box = draggedBox(entities, d.dragged, screen);
    const glm::vec2 size = box.max - box.min;
    const bool anchor = reg.allOf<editor::VectorAnchorHandleTag>(h);
    // Gathered once per drag; again only when the camera moved.
    auto* cached = reg.tryGet<SnapCandidates>(h);
    if (cached == nullptr || cached->screen != screen) {
      const glm::vec2 resolution(cam->resolution.width, cam->resolution.height);
      cached = &reg.emplaceOrReplace<SnapCandidates>(
          h, collectCandidates(entities, types, settings, d, screen, resolution, isPixelSnappingEnabled(entities, sceneBlock, false),
                               anchor ? h : ecs::nullEntity));
      indexSnapCandidates(*cached, screen);
    }
    const bool move = reg.allOf<editor::ElementMoveHandleTag>(h);
    const auto* axis = reg.tryGet<HandleMovementAxis>(h);
    if (move) indexElementMove(*cached, size);
    if (!move && axis == nullptr) indexFreeMove(*cached);
    const glm::vec2 cur = reg.get<editor::HandleDragCurrentPosition>(h).value;
    const auto* offset = reg.tryGet<editor::HandleScreenOffsetFromElement>(h);
    const glm::vec2 off = offset != nullptr ? offset->value : glm::vec2(0.0f);
    const Snapped s = move ? snapElementMove(*cached, cur, off, size, t)
                      : axis != nullptr ? snapAlongAxis(*cached, cur, start->value, *axis, t)
                                        : snapFree(*cached, cur, off, t);
    reg.get<editor::HandleDragCurrentPosition>(h).value = s.position;
    PositionSnappingData data;
    // The list is rebuilt in the buffer of the last one; an element move
    // whose guides are the last step's keeps them as they are.
    auto* last = reg.tryGet<PositionSnappingData>(h);
    if (last != nullptr) data.lines = std::move(last->lines);
    if (move) {
      moveGuides(*cached, s.position, off, box, t, data.lines);
    } else {
      otherGuides(*cached, s, box, anchor, data.lines);
    }
    // A dragged anchor's own extent along its guides is its position.
    if (anchor) {
      const glm::vec2 at = cached->toWorld.point(s.position - off);
      for (SnapLine& line : data.lines) {
        if (line.hasExtent) line.sourceStart = line.sourceEnd = at, line.hasSourceExtent = true;
      }
    }
    if (data.lines.empty()) {
      reg.remove<PositionSnappingData>(h);
      continue;
    }
    reg.emplaceOrReplace<PositionSnappingData>(h, std::move(data));
  }
}

}  // namespace qor::snapping
