// Where the pointer grabs the main transform handle when that is not its
// frame: a page in a free layout also answers on the title strip above it
// (or only there, while dragging the page's body draws a marquee), and a
// text whose hit geometry reaches outside its frame answers over all of it.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

struct FollowedFrame;

struct MainHandleInput {
  bool commandHeld = false;
  float pixelRatio = 1.0f;
};

// Writes or removes the main handle's input-area position and dimensions
// for `target`, whose own frame is `frame`; for a page it may also change
// the handle's screen dimensions, which the pointer reads without an
// input-area size. Run in a pass, after the hit-test data systems: a text's
// input area reads its hit geometry.
void placeMainHandleInputArea(core::ServiceRegistry& services, const settings::QORSettings& settings,
                              ecs::Entity mainHandle, ecs::Entity target, const FollowedFrame& frame,
                              const MainHandleInput& input);

}  // namespace qor::editor
