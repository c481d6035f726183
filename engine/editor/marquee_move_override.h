// Whether the newest pointer input asks for the command-key form of a body
// drag while page bodies start a rubber band ("page/marqueeSelectOnBodyDrag"):
// command held without shift.
#pragma once

namespace qor::settings {
struct QORSettings;
}
namespace qor::inputs {
struct InputState;
}

namespace qor::editor {

// The input's history is never empty.
bool isMarqueeMoveOverrideActive(const settings::QORSettings& settings, const inputs::InputState& input);

}  // namespace qor::editor
