// Clicks, double clicks and touch input, derived on demand from the input
// history (newest entry last). All click queries look at the left button.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/model/inputs/input_state.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::inputs {

// Within this time (ms) and distance (px; 60 for touch) of the click counted
// last, the next earlier click belongs to the same sequence.
inline constexpr double kClickInterval = 500.0;
inline constexpr float kClickRadius = 30.0f;
inline constexpr float kTouchClickRadius = 60.0f;

// The clicks of the sequence that ends at the newest entry: presses (target
// Down) or completed clicks (target Up); 0 when the newest entry was made
// during a touch gesture or a drag.
std::uint32_t countClicks(const InputState& state, ButtonState target);
bool isClickPress(const InputState& state);
bool isClickRelease(const InputState& state);
bool isSingleClickPress(const InputState& state);
bool isSingleClickRelease(const InputState& state);
bool isDoubleClickPress(const InputState& state);
bool isDoubleClickRelease(const InputState& state);
bool isTripleClickPress(const InputState& state);
bool isQuadrupleClickPress(const InputState& state);
// One of the three newest entries is a touch.
bool isTouchInput(const InputState& state);

// How the held pointer moved lately: pixels per second and pixels.
struct DragMotion {
  glm::vec2 velocity{0.0f, 0.0f};
  glm::vec2 displacement{0.0f, 0.0f};
};
// From the newest held entry back over the held entries before it (at least
// 3 samples, more while within 100 ms, at most 8); none without two samples
// or time between them.
std::optional<DragMotion> computeDragMotion(const InputState& state);
// After a release, a flick along the axis (0 horizontal, 1 vertical, other
// values either): +1 against a negative displacement, -1 along a positive
// one, when faster than 200 px/s over more than 8 px; else 0.
std::int32_t getSwipeDirection(const InputState& state, int axis);
// After a release, the velocity along the axis (2: the dominant one); 0
// while held, without motion or for another axis.
float getDragVelocity(const InputState& state, int axis);

// The newest entry and the one before it (the newest again when alone).
const InputHistoryEntry& newestEntry(const InputState& state);
const InputHistoryEntry& previousEntry(const InputState& state);
ButtonState leftButton(const InputHistoryEntry& entry);

// Whether the newest entry asks for the command-key form of a body drag
// while page bodies start a rubber band ("page/marqueeSelectOnBodyDrag"):
// command held without shift.
bool isMarqueeMoveOverrideActive(const settings::QORSettings& settings, const InputState& state);

}  // namespace qor::inputs
