#include "engine/snapping/handle_snap_system.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/model/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/qor_settings.h"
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

SnapCandidates collectCandidates(Entities& entities, db::DesignBlocksRegistry& types, const Drag& d,
                                 const glm::mat4& screen, glm::vec2 resolution, bool round) {
  SnapCandidates c;
  c.screen = screen;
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

// The guides within `epsilon` of the chosen value of one look-up list.
void guidesNear(const std::vector<SnapValue>& values, float chosen, float epsilon, std::vector<std::uint32_t>& out) {
  const auto first = std::lower_bound(values.begin(), values.end(), chosen - epsilon,
                                      [](const SnapValue& v, float x) { return v.value < x; });
  const std::size_t start = out.size();
  for (auto it = first; it != values.end() && it->value <= chosen + epsilon; ++it) {
    if (std::abs(it->value - chosen) < epsilon) out.push_back(it->index);
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

struct Snapped {
  glm::vec2 position;
  std::vector<std::uint32_t> guides;
};

Snapped snapElementMove(const SnapCandidates& c, glm::vec2 cur, glm::vec2 off, glm::vec2 size, float t) {
  const glm::vec2 k = size * 0.5f + off;
  Snapped s{cur, {}};
  const int x = nearestSnapValue(c.alongY, cur.x - k.x, t);
  const int y = nearestSnapValue(c.alongX, cur.y - k.y, t);
  if (x >= 0) s.position.x = c.alongY[static_cast<std::size_t>(x)].value + k.x;
  if (y >= 0) s.position.y = c.alongX[static_cast<std::size_t>(y)].value + k.y;
  guidesNear(c.alongY, s.position.x - k.x, t * 0.01f, s.guides);
  guidesNear(c.alongX, s.position.y - k.y, t * 0.01f, s.guides);
  return s;
}

Snapped snapFree(const SnapCandidates& c, glm::vec2 cur, glm::vec2 off, float t) {
  const glm::vec2 q = cur - off;
  glm::vec2 to = q;
  const int x = nearestSnapValue(c.verticalX, q.x, t);
  const int y = nearestSnapValue(c.horizontalY, q.y, t);
  if (x >= 0) to.x = c.verticalX[static_cast<std::size_t>(x)].value;
  if (y >= 0) to.y = c.horizontalY[static_cast<std::size_t>(y)].value;
  Snapped s{cur + (to - q), {}};
  guidesNear(c.verticalX, to.x, t * 0.01f, s.guides);
  guidesNear(c.horizontalY, to.y, t * 0.01f, s.guides);
  std::sort(s.guides.begin(), s.guides.end());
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
  Snapped s{o + chosen * d, {}};
  for (const auto& [value, index] : kept) {
    if (std::abs(value - chosen) < t * 0.01f) s.guides.push_back(index);
  }
  return s;
}

SnapLine toGuide(SnapPoint p, const Box& box, bool hasBox, const glm::mat4& toWorld) {
  if (p.hasGuideSegment && hasBox) {
    const bool vertical = p.axis == glm::vec2(0.0f, 1.0f);
    p.elementStart = vertical ? glm::vec2(p.guideStart.x, box.min.y) : glm::vec2(box.min.x, p.guideStart.y);
    p.elementEnd = vertical ? glm::vec2(p.guideStart.x, box.max.y) : glm::vec2(box.max.x, p.guideStart.y);
    p.hasElementSegment = true;
  }
  const auto point = [&](glm::vec2 v) { return glm::vec2(toWorld * glm::vec4(v, 0.0f, 1.0f)); };
  // The guide drawing's record, field by field: position -> point, axis ->
  // direction, guide segment -> target, element segment -> source, and the
  // page, grid, centre and point flags.
  SnapLine line;
  line.point = point(p.position);
  line.direction = glm::vec2(toWorld * glm::vec4(p.axis, 0.0f, 0.0f));
  line.hasExtent = p.hasGuideSegment;
  if (p.hasGuideSegment) line.targetStart = point(p.guideStart), line.targetEnd = point(p.guideEnd);
  line.hasSourceExtent = p.hasElementSegment;
  if (p.hasElementSegment) line.sourceStart = point(p.elementStart), line.sourceEnd = point(p.elementEnd);
  line.isPageLine = p.isPageSnapPoint;
  line.isGridLine = p.isGridLine;
  line.isCenter = p.isCenterLine;
  line.isPoint = p.isPointSnap;
  return line;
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
    // Gathered once per drag; again only when the camera moved.
    auto* cached = reg.tryGet<SnapCandidates>(h);
    if (cached == nullptr || cached->screen != screen) {
      reg.emplaceOrReplace<SnapCandidates>(h, collectCandidates(entities, types, d, screen, glm::vec2(cam->resolution.width, cam->resolution.height),
                                                                isPixelSnappingEnabled(entities, sceneBlock, false)));
      cached = &reg.get<SnapCandidates>(h);
      indexSnapCandidates(*cached, size);
    } else if (glm::any(glm::greaterThan(glm::abs(cached->sortedForSize - size), glm::vec2(1e-3f)))) {
      indexSnapCandidates(*cached, size);
    }
    const glm::vec2 cur = reg.get<editor::HandleDragCurrentPosition>(h).value;
    const auto* offset = reg.tryGet<editor::HandleScreenOffsetFromElement>(h);
    const glm::vec2 off = offset != nullptr ? offset->value : glm::vec2(0.0f);
    const auto* axis = reg.tryGet<HandleMovementAxis>(h);
    const Snapped s = reg.allOf<editor::ElementMoveHandleTag>(h) ? snapElementMove(*cached, cur, off, size, t)
                      : axis != nullptr ? snapAlongAxis(*cached, cur, start->value, *axis, t)
                                        : snapFree(*cached, cur, off, t);
    reg.get<editor::HandleDragCurrentPosition>(h).value = s.position;
    if (s.guides.empty()) {
      reg.remove<PositionSnappingData>(h);
      continue;
    }
    PositionSnappingData data;
    const glm::mat4 toWorld = types::invertTransform(screen);
    const bool hasBox = box.min.x < box.max.x && box.min.y < box.max.y;
    for (const std::uint32_t i : s.guides) data.lines.push_back(toGuide(cached->points[i], box, hasBox, toWorld));
    reg.emplaceOrReplace<PositionSnappingData>(h, std::move(data));
  }
}

}  // namespace qor::snapping
