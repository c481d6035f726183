/*
 * Keeps each two-finger gesture as a record in the input state and turns the events of a pass into
 * increments. The three methods share foldEvents: a fold reads the events into the record, then a
 * finishing step writes the increment to `out` and adds it to the applied amount in the record.
 * Each fold measures from the start of the gesture and subtracts what earlier passes applied, so
 * several events in one pass are not counted twice. The methods use separate records and fields of
 * `out`.
 */
#include "engine/editor/touch/touch_event_processor.h"

#include <cmath>
#include <source_location>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/commands/command_system.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/result/error_id.h"

namespace qor::editor {

namespace {

using events::GestureState;
using Points = std::vector<types::Point2>;

// A missing point reads as the origin, so callers need not check the count first.
glm::vec2 at(const Points& points, std::size_t i) {
  return i < points.size() ? glm::vec2(points[i].x, points[i].y) : glm::vec2(0.0f);
}

// The distance is taken per axis and without sign, so the order of the two fingers does not
// matter: (0, 0) and (100, 40) give (100, 40) either way.
glm::vec2 spread(glm::vec2 a, glm::vec2 b) { return glm::abs(a - b); }

// An empty list has no centre; it is taken as the origin.
glm::vec2 centroid(const Points& points) {
  glm::vec2 sum(0.0f);
  for (const types::Point2& p : points) sum += glm::vec2(p.x, p.y);
  return points.empty() ? sum : sum * (1.0f / static_cast<float>(points.size()));
}

// Folds the committed entities carrying E, most recently added first, in
// one patch of the input state, then lets `finish` hand out the increment
// in the same patch. Each command is answered (a fold that returns false
// fails it with `failure`, at `where`) and loses its committed tag.
template <typename E, typename Fold, typename Finish>
void foldEvents(entities::MainEntitiesService& main, Fold fold, Finish finish, ErrorId failure = ErrorId::EDITOR_TOUCH_ROTATE_TOO_MANY_POINTS,
                std::source_location where = std::source_location::current()) {
  auto& reg = main.registry;
  // The entities are collected first because the loop below removes the tag that this view selects
  // by.
  std::vector<ecs::Entity> committed;
  for (const ecs::Entity e : reg.view<E, commands::CommittedTag>()) committed.push_back(e);
  patchSingletonComponent<inputs::InputState>(reg, [&](inputs::InputState& input) {
    for (const ecs::Entity e : committed) {
      if (fold(input.touchGestures, reg.get<E>(e))) {
        commands::succeed(main, e, ecs::MetaAny());
      } else {
        commands::fail(main, e, failure, {}, where);
      }
      // Without the tag the next pass does not fold this event again.
      reg.remove<commands::CommittedTag>(e);
    }
    // This runs without any events too, and then writes a zero increment.
    finish(input.touchGestures);
  });
}

}  // namespace

void TouchEventProcessor::processTouchPinchEvents(TouchIncrements& out) {
  glm::vec2 delta(0.0f);
  glm::vec2 banked(0.0f);
  bool moved = false;
  const auto fold = [&](inputs::TouchGestures& g, const events::TouchPinchEvent& e) {
    inputs::PinchGesture& p = g.pinch;
    p.state = e.state;
    // A second Began during a running pinch does not reset it; the event counts as a further
    // change.
    if (e.state == GestureState::Began && !p.active) {
      p.active = true;
      p.startPoint0 = at(e.touchPoints, 0);
      p.startPoint1 = at(e.touchPoints, 1);
      p.initialSpread = p.currentSpread = spread(p.startPoint0, p.startPoint1);
      p.startZoomCaptured = false;
      p.selectedByGesture = false;
      p.centroid = centroid(e.touchPoints);
      p.appliedSpread = glm::vec2(0.0f);
      moved = true;
    }
    if (p.active && e.touchPoints.size() >= 2) {
      p.centroid = centroid(e.touchPoints);
      p.currentSpread = spread(at(e.touchPoints, 0), at(e.touchPoints, 1));
      // The delta is assigned and not added, since it already spans everything not yet applied.
      // With an initial spread of 100 and 30 applied, a spread of 150 gives 20.
      delta = (p.currentSpread - p.initialSpread) - p.appliedSpread;
      moved = true;
    }
    if (p.active && e.state == GestureState::Ended) {
      p.active = false;
      out.pinchEnded = true;
      // The rest of the ended pinch is set aside, so a pinch that begins later in the same pass
      // cannot overwrite it.
      banked += delta;
      delta = glm::vec2(0.0f);
    }
    return true;
  };
  foldEvents<events::TouchPinchEvent>(main_, fold, [&](inputs::TouchGestures& g) {
    out.pinchDelta = banked + delta;
    g.pinch.appliedSpread += out.pinchDelta;
    out.pinchCentroid = moved ? g.pinch.centroid : glm::vec2(0.0f);
  });
}

void TouchEventProcessor::processTouchPanEvents(TouchIncrements& out) {
  glm::vec2 delta(0.0f);
  glm::vec2 banked(0.0f);
  const auto fold = [&](inputs::TouchGestures& g, const events::TouchPanEvent& e) {
    inputs::PanGesture& n = g.pan;
    n.state = e.state;
    if (e.state == GestureState::Began && !n.active) {
      n.active = true;
      n.startCentroid = n.currentCentroid = centroid(e.touchPoints);
      n.appliedOffset = glm::vec2(0.0f);
    }
    if (n.active) {
      // Lifting one finger would make the centre jump to the other, so an event with fewer than
      // two points keeps the last centre.
      if (e.touchPoints.size() >= 2) n.currentCentroid = centroid(e.touchPoints);
      delta = (n.currentCentroid - n.startCentroid) - n.appliedOffset;
    }
    if (n.active && e.state == GestureState::Ended) {
      n.active = false;
      out.panEnded = true;
      banked += delta;
      delta = glm::vec2(0.0f);
    }
    return true;
  };
  foldEvents<events::TouchPanEvent>(main_, fold, [&](inputs::TouchGestures& g) {
    out.panDelta = banked + delta;
    g.pan.appliedOffset += out.panDelta;
  });
}

void TouchEventProcessor::processTouchRotateEvents(TouchIncrements& out) {
  float delta = 0.0f;
  float banked = 0.0f;
  const auto fold = [&](inputs::TouchGestures& g, const events::TouchRotateEvent& e) {
    inputs::RotateGesture& r = g.rotate;
    const bool tooMany = e.touchPoints.size() > 2;
    r.state = e.state;
    bool touched = false;
    if (e.state == GestureState::Began && !tooMany && !r.active) {
      r.active = true;
      r.appliedRotation = 0.0f;
      // The event's angle at the start is the baseline: a gesture that begins at 5 and reaches 12
      // has turned by 7.
      r.startRotation = e.rotation;
      r.startBlockRotationCaptured = false;
      delta = 0.0f;
      touched = true;
    } else if (r.active) {
      delta = (e.rotation - r.startRotation) - r.appliedRotation;
      touched = true;
    }
    // Too many fingers report an end even when no rotation was running, while a plain Ended needs
    // a running one. If one was running, the angle this event brought is still banked.
    if (tooMany || (touched && e.state == GestureState::Ended)) {
      r.active = false;
      out.rotateEnded = true;
      banked += delta;
      delta = 0.0f;
    }
    // False makes foldEvents answer the command with the failure.
    return !tooMany;
  };
  foldEvents<events::TouchRotateEvent>(main_, fold, [&](inputs::TouchGestures& g) {
    out.rotateDelta = banked + delta;
    g.rotate.appliedRotation += out.rotateDelta;
  });
}

}  // namespace qor::editor
