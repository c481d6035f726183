// The tag of a scene whose rendering is presented on the screen.
#pragma once

namespace qor::compute {

// Asks for the rendered frame to be presented; removed at the end of every
// pass.
struct BlitToScreenTag {};

}  // namespace qor::compute
