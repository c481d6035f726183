/*
 * Answers questions about pointer gestures from the recorded history alone: clicks, drags, swipes
 * and touch. The newest entry is at the back, and the history must hold at least one. The click
 * tests pair the edge between the last two entries with countClicks, while the swipe and velocity
 * functions build on computeDragMotion and give a result only after the button is up.
 */
#include "engine/selection/input_queries.h"

#include <cmath>

#include "engine/model/settings/qor_settings.h"

namespace qor::inputs {

namespace {

float distance(const types::Point2& a, const types::Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool pressEdge(const InputState& s) {
  return leftButton(previousEntry(s)) == ButtonState::Up && leftButton(newestEntry(s)) == ButtonState::Down;
}
bool releaseEdge(const InputState& s) {
  return leftButton(previousEntry(s)) == ButtonState::Down && leftButton(newestEntry(s)) == ButtonState::Up;
}

}  // namespace

const InputHistoryEntry& newestEntry(const InputState& state) { return state.history.back(); }
// With a single entry this returns the newest one again, so neither edge test can succeed.
const InputHistoryEntry& previousEntry(const InputState& state) {
  return state.history.size() > 1 ? state.history[state.history.size() - 2] : state.history.back();
}
ButtonState leftButton(const InputHistoryEntry& entry) {
  return entry.buttonStates[static_cast<std::size_t>(MouseButton::Left)];
}

// Walks back from the newest entry, looking in turn for a press and for the release before it.
// Each press counted becomes the reference, so time and distance are measured from one click to
// the next, not over the whole series. Up, Down, Up, Down with target Down gives 2.
std::uint32_t countClicks(const InputState& state, ButtonState target) {
  const auto& history = state.history;
  const InputHistoryEntry& newest = history.back();
  if (newest.touchGestureActive || newest.dragActive) return 0;
  const float radius = newest.isTouch ? kTouchClickRadius : kClickRadius;
  std::uint32_t count = 0;
  const InputHistoryEntry* reference = &newest;
  bool seekingPress = target == ButtonState::Down;
  for (std::size_t i = history.size(); i-- > 0;) {
    const InputHistoryEntry& e = history[i];
    const double dt = std::fabs(reference->timestamp - e.timestamp);
    if (dt > kClickInterval) return count;
    // A touch gesture less than 100 before the press counted last takes that click back.
    if (e.touchGestureActive) return count >= 1 && dt < 100.0 ? count - 1 : count;
    if (e.dragActive) return count;
    if (distance(e.position, reference->position) > radius) return count;
    const bool down = leftButton(e) == ButtonState::Down;
    if (seekingPress) {
      if (down) {
        // A held button can fill several entries, and only the first of them counts as the press.
        // The oldest entry has nothing before it and is taken as a press.
        const bool edge = i == 0 || leftButton(history[i - 1]) == ButtonState::Up;
        if (edge) {
          ++count;
          reference = &e;
          seekingPress = false;
        }
      } else if (count == 0) {
        return 0;
      }
    } else if (!down) {
      seekingPress = true;
    } else if (count == 0) {
      return 0;
    }
  }
  return count;
}

bool isClickPress(const InputState& s) { return pressEdge(s) && countClicks(s, ButtonState::Down) >= 1; }
bool isClickRelease(const InputState& s) { return releaseEdge(s) && countClicks(s, ButtonState::Up) >= 1; }
bool isSingleClickPress(const InputState& s) { return pressEdge(s) && countClicks(s, ButtonState::Down) == 1; }
bool isSingleClickRelease(const InputState& s) { return releaseEdge(s) && countClicks(s, ButtonState::Up) == 1; }
// The fourth click of a series is a double click again, and the sixth is both a double and a
// triple one.
bool isDoubleClickPress(const InputState& s) {
  if (!pressEdge(s)) return false;
  const std::uint32_t n = countClicks(s, ButtonState::Down);
  return n >= 2 && n % 2 == 0;
}
bool isDoubleClickRelease(const InputState& s) {
  if (!releaseEdge(s)) return false;
  const std::uint32_t n = countClicks(s, ButtonState::Up);
  return n >= 2 && n % 2 == 0;
}
bool isTripleClickPress(const InputState& s) {
  if (!pressEdge(s)) return false;
  const std::uint32_t n = countClicks(s, ButtonState::Down);
  return n >= 3 && n % 3 == 0;
}
bool isQuadrupleClickPress(const InputState& s) {
  if (!pressEdge(s)) return false;
  const std::uint32_t n = countClicks(s, ButtonState::Down);
  return n >= 4 && n % 4 == 0;
}
std::optional<DragMotion> computeDragMotion(const InputState& s) {
  const auto& h = s.history;
  if (h.size() < 3) return std::nullopt;
  // Entries after the last held one are skipped, so the motion can still be read once the button
  // is up.
  std::size_t end = h.size();
  while (end > 0 && leftButton(h[end - 1]) != ButtonState::Down) --end;
  if (end <= 1) return std::nullopt;  // none held, or only the oldest
  const InputHistoryEntry& e = h[end - 1];
  const InputHistoryEntry* start = nullptr;
  int samples = 1;
  for (std::size_t i = end - 1; i-- > 0 && samples < 8;) {
    if (leftButton(h[i]) != ButtonState::Down) break;
    // The two entries before the newest held one count at any age, older ones only within 100 of
    // it, up to 8 samples in all.
    if (!(samples < 3 || e.timestamp - h[i].timestamp <= 100.0)) break;
    start = &h[i];
    ++samples;
  }
  if (start == nullptr) return std::nullopt;
  const double dt = e.timestamp - start->timestamp;
  if (dt <= 0.0) return std::nullopt;
  DragMotion motion;
  motion.displacement = {e.position.x - start->position.x, e.position.y - start->position.y};
  // A displacement of 30 over a time of 60 gives 30 * 1000 / 60 = 500.
  motion.velocity = {static_cast<float>(static_cast<double>(motion.displacement.x) * 1000.0 / dt),
                     static_cast<float>(static_cast<double>(motion.displacement.y) * 1000.0 / dt)};
  return motion;
}

std::int32_t getSwipeDirection(const InputState& s, int axis) {
  if (leftButton(newestEntry(s)) == ButtonState::Down) return 0;
  const std::optional<DragMotion> motion = computeDragMotion(s);
  if (!motion) return 0;
  const auto along = [&](int a) -> std::int32_t {
    if (std::fabs(motion->velocity[a]) > 200.0f && std::fabs(motion->displacement[a]) > 8.0f) {
      // The sign is reversed: movement towards lower coordinates gives 1.
      return motion->displacement[a] < 0.0f ? 1 : -1;
    }
    return 0;
  };
  if (axis == 0 || axis == 1) return along(axis);
  // Other axis values ask for both directions, and the horizontal one wins if both pass.
  const std::int32_t horizontal = along(0);
  return horizontal != 0 ? horizontal : along(1);
}

float getDragVelocity(const InputState& s, int axis) {
  if (leftButton(newestEntry(s)) == ButtonState::Down || axis < 0 || axis > 2) return 0.0f;
  const std::optional<DragMotion> motion = computeDragMotion(s);
  if (!motion) return 0.0f;
  // Axis 2 takes the faster of the two components with its sign; on a tie that is x.
  if (axis == 2) return std::fabs(motion->velocity.y) <= std::fabs(motion->velocity.x) ? motion->velocity.x : motion->velocity.y;
  return motion->velocity[axis];
}

bool isTouchInput(const InputState& s) {
  const auto& h = s.history;
  // Looking at up to three entries means that a mouse entry right after a touch still counts as
  // touch.
  for (std::size_t k = 0; k < 3 && k < h.size(); ++k) {
    if (h[h.size() - 1 - k].isTouch) return true;
  }
  return false;
}

bool isMarqueeMoveOverrideActive(const settings::QORSettings& settings, const InputState& state) {
  if (!settings.page.marqueeSelectOnBodyDrag) return false;
  const InputHistoryEntry& newest = newestEntry(state);
  return newest.commandIsHeld && !newest.shiftIsHeld;
}

}  // namespace qor::inputs
