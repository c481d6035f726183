// The built-in view actions: "zoom" (about a point of the view), "pan",
// "zoom.toBlock", "zoom.toPage", "zoom.autoFit.toggle", and the scene
// actions "scene.size" and "scene.layout"; and the mouse wheel, which runs
// "zoom" or "pan" by key.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/model/inputs/mouse_wheel_event.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

// Registers the view and scene actions in the places their slots hold.
void registerViewActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

// Zooms (when asked and "mouse/enableZoom" is on) by 1.0069555... to the
// power of -deltaY (at most 25 steps a call) about the pointer, or scrolls
// by the deltas (when "mouse/enableScroll" is on). Whether the event was
// used: false for zero deltas or without a root scene camera, and false for
// a scroll the camera's clamping held on every moving axis.
bool mouseWheel(core::ServiceRegistry& services, const inputs::MouseWheelEvent& event);

}  // namespace qor::editor
