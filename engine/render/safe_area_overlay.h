// A debugging aid of interactive frames: the bands that the safe-area
// insets take away from the camera picture, the safe rectangle, the
// picture's outline and centre, and the centre of the safe area (where the
// camera centres the scene). Drawn in camera pixels, only with the debug
// flag `showSafeArea`.
#pragma once

namespace qor::gfx {
class Canvas;
}
namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

// The camera picture is w x h pixels at pixel ratio r; the insets are in
// logical pixels.
void drawSafeAreaOverlay(gfx::Canvas& canvas, const settings::QORSettings& settings, float w, float h, float r);

}  // namespace qor::editor
