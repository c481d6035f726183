// Switching the editor's edit mode. The six built-in modes have a host name
// ("Transform", "Crop", "Text", "Trim", "Vector", "Playback") and an
// identifier ("qor/editMode/transform", ...); either names the mode. Only
// the playback mode keeps playback running: entering any other mode stops
// every playing block.
#pragma once

#include <optional>
#include <string>

#include "engine/ecs/fwd.h"
#include "engine/model/editor/editor_components.h"

namespace qor::editor {

// Writes the editor state of the engine-global registry `main` (created when
// missing) and marks it updated. A custom mode with a built-in `base` keeps
// the base's identifier and flags and stores the custom name; a custom mode
// without one is stored as the identifier, with selection and hover
// highlighting allowed. A mode that does not keep playback running removes
// IsPlayingTag and BeganPlaybackTag from every block of `scene`.
void setEditMode(ecs::Registry& main, ecs::Registry& scene, const std::string& mode,
                 const std::optional<std::string>& base = std::nullopt);

// The mode's name for the host: the custom name when one is stored, the
// host name of a built-in mode, else the stored identifier.
std::string editModeName(const EditorState& state);

}  // namespace qor::editor
