// One finger on a touch screen, which arrives as pointer input: dragged far
// (150 screen units) or long enough (24 units in 150 ms) it pans the root
// scene's camera; contact tracking tells whether a finger is down. And the
// end of every running pointer interaction, when a two-finger gesture takes
// over or a block gesture finishes.
#pragma once

#include "engine/entities/entities_fwd.h"
#include "engine/model/inputs/touch_gestures.h"

namespace qor::inputs {
struct InputState;
}

namespace qor::editor {

// Arms, runs and ends the single-finger pan in `input.touchGestures`, moving
// the root scene's camera opposite to the finger, divided by its zoom.
void trackSinglePointPan(inputs::InputState& input, entities::SceneEntitiesService& scene);

// Follows the finger's contact; returns the mode the touch input drives:
// Block while a finger is down, Camera while it pans, else None.
TouchGestureMode trackSinglePointContact(inputs::InputState& input);

// Ends the single-finger records, every drag and hover of a handle and every
// snapping, and takes the being-edited tags off the blocks, asking the scene
// of the block last edited for one undo step named after what was done
// ("action.block.scale", "action.block.rotate", "action.block.move" or
// "action.block.crop").
void endActiveInteractions(inputs::InputState& input, entities::SceneEntitiesService& scene);

}  // namespace qor::editor
