// The request to draw the current scene and present it on the screen in the
// pass that commits it. A committed command entity that carries only this
// request does not count as a change of the frame.
#pragma once

namespace qor::commands {

struct RenderToScreenCommand {};

}  // namespace qor::commands
