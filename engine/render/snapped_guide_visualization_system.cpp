/*
 * Rebuilds the snapping guides from scratch on each run: the line and marker gizmos of the
 * previous run are destroyed, then new ones are created from the current snapping data. Position
 * snap lines are first grouped into guides by orientation and coordinate, so lines of several
 * blocks that coincide share one guide. Each guide's overlapping intervals are then cut into solid
 * and dashed segments that do not overlap, and markers that nearly coincide are thinned out.
 * Rotation snapping is handled last and adds one line per block. New gizmos carry
 * SnappingGizmoSource, by which the next run finds them again.
 */
#include "engine/render/snapped_guide_visualization_system.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

using snapping::SnapLine;
using snapping::SnappingGizmoSource;

// A stretch along a guide, measured on the guide's own axis. Guide::add orders the ends, so min <=
// max holds; source is the block whose snapping data produced it.
struct Interval {
  float min = 0.0f;
  float max = 0.0f;
  bool solid = false;
  ecs::Entity source = ecs::nullEntity;
};

struct Marker {
  glm::vec2 position{0.0f, 0.0f};
  ecs::Entity source = ecs::nullEntity;
};

// One vertical or horizontal line on which segments and markers are drawn.
struct Guide {
  // The x of a vertical guide or the y of a horizontal one, taken from the first snap line that
  // opened the guide.
  float coordinate = 0.0f;
  bool vertical = false;
  std::vector<Interval> intervals;
  std::vector<Marker> markers;
  // The block of the first line without an extent. It counts only while intervals is empty.
  ecs::Entity lineSource = ecs::nullEntity;

  float along(glm::vec2 p) const { return vertical ? p.y : p.x; }
  // Only the component along the guide is kept, so points slightly off the line still land on it.
  void add(glm::vec2 a, glm::vec2 b, bool solid, ecs::Entity source) {
    const float x = along(a);
    const float y = along(b);
    intervals.push_back({std::min(x, y), std::max(x, y), solid, source});
  }
};

// Lines less than 0.1 apart share a guide, measured against its first line: after 100.0, a line at
// 100.05 joins but one at 100.15 opens a new guide. The reference is valid only until the next
// call, which may grow the vector.
Guide& findGuide(std::vector<Guide>& guides, bool vertical, float c) {
  for (Guide& guide : guides) {
    if (guide.vertical == vertical && std::abs(guide.coordinate - c) < 0.1f) return guide;
  }
  guides.push_back(Guide{c, vertical, {}, {}, ecs::nullEntity});
  return guides.back();
}

// The values of the splits lie on one comparison component of the target
// extent; an interval end is the point with that value there and the other
// component of targetStart.
struct Splitter {
  // Guide and line are held by reference, so a Splitter must not outlive the call that builds it.
  Guide& guide;
  const SnapLine& line;
  ecs::Entity source;
  bool onY = false;
  float tMin = 0.0f, tMax = 0.0f, sMin = 0.0f, sMax = 0.0f;

  Splitter(Guide& g, const SnapLine& l, ecs::Entity s) : guide(g), line(l), source(s) {
    const glm::vec2 d = l.targetEnd - l.targetStart;
    // The axis along which the target is longer, y on a tie. The source ends are measured on the
    // same axis so that both extents can be compared.
    onY = std::abs(d.y) >= std::abs(d.x);
    const auto component = [&](glm::vec2 p) { return onY ? p.y : p.x; };
    tMin = std::min(component(l.targetStart), component(l.targetEnd));
    tMax = std::max(component(l.targetStart), component(l.targetEnd));
    sMin = std::min(component(l.sourceStart), component(l.sourceEnd));
    sMax = std::max(component(l.sourceStart), component(l.sourceEnd));
  }

  glm::vec2 pointAt(float v) const {
    return onY ? glm::vec2(line.targetStart.x, v) : glm::vec2(v, line.targetStart.y);
  }
  void add(float a, float b, bool solid) { guide.add(pointAt(a), pointAt(b), solid, source); }

  // The target outside the dragged element solid, the stretch it covers
  // dashed.
  void atSource() {
    // With target 0 to 100 and source 30 to 60 this gives solid 0 to 30, dashed 30 to 60, solid 60
    // to 100. A source from 80 to 130 gives solid 0 to 80 and dashed 80 to 130, past the target's
    // end. Pieces of half a unit or less are not split off.
    float b = std::min(sMin, tMin);
    if (sMin - 0.5f > tMin) {
      add(tMin, std::min(sMin, tMax), true);
      b = std::min(sMin, tMax);
    }
    const bool after = sMax + 0.5f < tMax;
    const float e = after ? std::max(sMax, tMin) : std::max(sMax, tMax);
    if (b + 0.5f < e) add(b, e, false);
    if (after) add(std::max(sMax, tMin), tMax, true);
  }

  // Both extents dashed, only the gap between them solid.
  void gap() {
    // Target 0 to 100 and source 150 to 200 give dashed 0 to 100, solid 100 to 150, dashed 150 to
    // 200. Extents that overlap, or lie at most half a unit apart, become one dashed stretch from
    // lo to hi.
    const float lo = std::min(sMin, tMin);
    const float hi = std::max(sMax, tMax);
    const float innerEnd = std::min(sMax, tMax);
    const float innerStart = std::max(sMin, tMin);
    if (innerStart - 0.5f > innerEnd) {
      add(lo, innerEnd, false);
      add(innerEnd, innerStart, true);
      add(innerStart, hi, false);
    } else {
      add(lo, hi, false);
    }
  }
};

// The order of the cases matters, as a line can carry several flags: a missing extent wins over
// everything, then a point, then a grid line, then a page line.
void addLine(Guide& guide, const SnapLine& line, ecs::Entity source) {
  const auto markers = [&](std::initializer_list<glm::vec2> points) {
    for (const glm::vec2 p : points) guide.markers.push_back({p, source});
  };
  const auto allEnds = [&] { markers({line.targetStart, line.targetEnd, line.sourceStart, line.sourceEnd}); };
  if (!line.hasExtent) {
    // Adds neither interval nor marker, so such a line leaves no trace on a guide that also has
    // lines with an extent.
    if (guide.lineSource == ecs::nullEntity) guide.lineSource = source;
  } else if (line.isPoint) {
    guide.add(line.targetStart, line.sourceStart, true, source);
    markers({line.targetStart, line.sourceStart});
  } else if (line.isGridLine && line.hasSourceExtent) {
    Splitter(guide, line, source).atSource();
    allEnds();
  } else if (line.isGridLine) {
    guide.add(line.targetStart, line.targetEnd, true, source);
    markers({line.targetStart, line.targetEnd});
  } else if (line.isPageLine && line.hasSourceExtent && line.isCenter) {
    Splitter(guide, line, source).atSource();
    allEnds();
  } else if (line.isPageLine && line.hasSourceExtent) {
    Splitter(guide, line, source).gap();
    allEnds();
  } else if (line.isPageLine) {
    guide.add(line.targetStart, line.targetEnd, line.isCenter, source);
    markers({line.targetStart, line.targetEnd});
  } else if (line.hasSourceExtent) {
    Splitter(guide, line, source).gap();
    allEnds();
  } else {
    guide.add(line.targetStart, line.targetEnd, false, source);
    markers({line.targetStart, line.targetEnd});
  }
}

struct Segment {
  float a = 0.0f;
  float b = 0.0f;
  bool solid = false;
};

// The slack of 0.1 matches the tolerance with which mergeIntervals drops neighbouring ends.
bool covers(const Interval& interval, float m) { return interval.min - 0.1f <= m && m <= interval.max + 0.1f; }

// Cuts the guide at every interval end and decides each piece by its midpoint. Solid 0 to 100 with
// dashed 40 to 60 gives the ends 0, 40, 60, 100 and so solid, dashed, solid.
std::vector<Segment> mergeIntervals(const std::vector<Interval>& intervals) {
  std::vector<float> ends;
  for (const Interval& interval : intervals) {
    ends.push_back(interval.min);
    ends.push_back(interval.max);
  }
  std::sort(ends.begin(), ends.end());
  std::vector<float> kept;
  for (const float v : ends) {
    if (kept.empty() || !(v - kept.back() < 0.1f)) kept.push_back(v);
  }
  std::vector<Segment> segments;
  // Happens when all ends lie within 0.1 of each other; the guide then shows only its markers.
  if (kept.size() < 2) return segments;
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    const float a = kept[i];
    const float b = kept[i + 1];
    if (b - a < 0.1f) continue;
    const float m = (a + b) / 2.0f;
    bool covered = false;
    // One dashed interval is enough to make the piece dashed; it stays solid only if all that
    // cover it are solid.
    bool solid = true;
    for (const Interval& interval : intervals) {
      if (!covers(interval, m)) continue;
      covered = true;
      solid = solid && interval.solid;
    }
    if (!covered) continue;
    // Touching pieces of the same style become one segment. An uncovered gap keeps its neighbours
    // apart, because the next piece then starts away from the last end.
    if (!segments.empty() && std::abs(a - segments.back().b) < 0.1f && segments.back().solid == solid) {
      segments.back().b = b;
    } else {
      segments.push_back({a, b, solid});
    }
  }
  return segments;
}

// Prefers an interval of the segment's own style: where a dashed stretch lies on a longer solid
// one, the dashed segment belongs to the block that made it dashed. The last fallback needs a
// non-empty list, which update ensures by handling guides without intervals beforehand.
ecs::Entity segmentSource(const std::vector<Interval>& intervals, const Segment& segment) {
  const float m = (segment.a + segment.b) / 2.0f;
  for (const Interval& interval : intervals) {
    if (covers(interval, m) && interval.solid == segment.solid) return interval.source;
  }
  for (const Interval& interval : intervals) {
    if (covers(interval, m)) return interval.source;
  }
  return intervals.front().source;
}

void createLine(ecs::Registry& registry, scene::LineGizmo line, ecs::Entity source, ecs::Entity parent) {
  const ecs::Entity e = registry.create();
  registry.emplace<SnappingGizmoSource>(e, SnappingGizmoSource{source});
  registry.emplace<scene::LineGizmo>(e, std::move(line));
  registry.emplace<scene::GizmoParent>(e, scene::GizmoParent{parent});
}

// Takes only entities that have both SnappingGizmoSource and T, so gizmos from elsewhere stay.
// They are listed before anything is destroyed, and every event is published ahead of
// destroyBatch.
template <typename T>
void removeGuides(entities::SceneEntitiesService& scene) {
  std::vector<ecs::Entity> old;
  for (const ecs::Entity e : scene.registry.view<SnappingGizmoSource, T>()) old.push_back(e);
  for (const ecs::Entity e : old) scene.getEntityDestroyedSignal().publish(entities::EntityDestroyedEvent{e});
  scene.registry.destroyBatch(old);
}

}  // namespace

void SnappedGuideVisualizationSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const types::Color guideColor = settings.snappingGuideColor;
  const types::Color rotationColor = settings.rotationSnappingGuideColor;
  auto& registry = scene.registry;
  // Runs before the check for a root scene, so old guides disappear even when no new ones can be
  // created.
  removeGuides<scene::LineGizmo>(scene);
  removeGuides<scene::CrossMarkerGizmo>(scene);

  std::vector<Guide> guides;
  for (const ecs::Entity e :
       registry.view<snapping::PositionSnappingData>(ecs::exclude<snapping::FinishSnappingTag>)) {
    for (const SnapLine& line : registry.get<snapping::PositionSnappingData>(e).lines) {
      // Only a direction with x exactly zero counts as vertical; any other line is placed by its
      // y.
      const bool vertical = line.direction.x == 0.0f;
      Guide& guide = findGuide(guides, vertical, vertical ? line.point.x : line.point.y);
      addLine(guide, line, e);
    }
  }

  const ecs::Entity root = scene::findRootScene(scene);
  if (root == ecs::nullEntity) return;

  for (const Guide& guide : guides) {
    const float c = guide.coordinate;
    const auto at = [&](float v) { return guide.vertical ? glm::vec2(c, v) : glm::vec2(v, c); };
    // Only lines without an extent fell on this guide. Start and end are merely two points one
    // unit apart on it, and isSegment is false.
    if (guide.intervals.empty()) {
      if (guide.lineSource == ecs::nullEntity) continue;
      scene::LineGizmo line;
      line.start = guide.vertical ? glm::vec2(c, 0.0f) : glm::vec2(0.0f, c);
      line.end = guide.vertical ? glm::vec2(c, 1.0f) : glm::vec2(1.0f, c);
      line.width = 1.0f;
      line.isSegment = false;
      line.color = guideColor;
      createLine(registry, std::move(line), guide.lineSource, root);
      continue;
    }
    for (const Segment& segment : mergeIntervals(guide.intervals)) {
      scene::LineGizmo line;
      line.start = at(segment.a);
      line.end = at(segment.b);
      line.width = 1.0f;
      line.isSegment = true;
      line.dashed = !segment.solid;
      line.color = guideColor;
      createLine(registry, std::move(line), segmentSource(guide.intervals, segment), root);
    }
    for (std::size_t i = 0; i < guide.markers.size(); ++i) {
      const Marker& marker = guide.markers[i];
      bool near = false;
      // Compares with all earlier markers, including skipped ones: at 0, 0.4 and 0.8 along a guide
      // only the first is created, since 0.8 is close to the skipped 0.4.
      for (std::size_t j = 0; j < i && !near; ++j) {
        near = glm::distance(guide.markers[j].position, marker.position) < 0.5f;
      }
      if (near) continue;
      const ecs::Entity e = registry.create();
      registry.emplace<SnappingGizmoSource>(e, SnappingGizmoSource{marker.source});
      registry.emplace<scene::CrossMarkerGizmo>(e, scene::CrossMarkerGizmo{marker.position, guideColor, 1.0f});
      registry.emplace<scene::GizmoParent>(e, scene::GizmoParent{root});
    }
  }

  // Collected first, so that no gizmo is created while the view is being walked.
  std::vector<ecs::Entity> rotating;
  for (const ecs::Entity e :
       registry.view<snapping::RotationSnappingData>(ecs::exclude<snapping::FinishSnappingTag>)) {
    rotating.push_back(e);
  }
  for (const ecs::Entity r : rotating) {
    const auto& data = registry.get<snapping::RotationSnappingData>(r);
    // A block without a frame has no pivot to show.
    const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(r);
    if (data.snappedAngles.empty() || frame == nullptr) continue;
    // The pivot is a fraction of the frame: 0.5, 0.5 in a 200 by 100 block gives the point (100,
    // 50).
    const glm::vec2 p(frame->dimensions.x * data.pivot.x, frame->dimensions.y * data.pivot.y);
    scene::LineGizmo line;
    line.color = rotationColor;
    line.width = 1.0f;
    line.isSegment = false;
    line.antiAlias = true;
    line.start = p;
    line.end = p + glm::vec2(1.0f, 0.0f);
    // The parent is the block itself, not the root, because the points are derived from the
    // block's own dimensions.
    createLine(registry, std::move(line), r, r);
  }
}

}  // namespace qor::editor
