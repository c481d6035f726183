/*
 * Looks a mode up in a constant table, stops playback in the scene unless the mode keeps it, then
 * writes the identifier, the custom name and the two flags to the editor state in one patch.
 * Reading the name back searches the same table, after a stored custom name has had its chance.
 * The table alone ties host names, identifiers and flags together.
 */
#include "engine/editor/modes/edit_mode.h"

#include <array>
#include <string_view>
#include <vector>

#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_components.h"

namespace qor::editor {

namespace {

struct BuiltInMode {
  std::string_view hostName;
  std::string_view id;
  bool selectionAllowed;
  bool hoverHighlightAllowed;
  bool keepsPlayback;
};

constexpr std::array<BuiltInMode, 6> kBuiltInModes{{
    {"Transform", "qor/editMode/transform", true, true, false},
    {"Crop", "qor/editMode/crop", false, false, false},
    {"Text", "qor/editMode/text", false, false, false},
    {"Trim", "qor/editMode/trim", false, false, false},
    {"Vector", "qor/editMode/vector", false, false, false},
    {"Playback", "qor/editMode/playback", true, false, true},
}};

// Matches whole strings and minds case: "Crop" and "qor/editMode/crop" give the same row, "crop"
// gives null. The pointer refers to the static table and so never dangles.
const BuiltInMode* findBuiltIn(std::string_view mode) {
  for (const auto& m : kBuiltInModes) {
    if (m.hostName == mode || m.id == mode) return &m;
  }
  return nullptr;
}

template <typename Tag>
void removeEverywhere(ecs::Registry& registry) {
  // Gathered first, because removing a tag while walking its own view would change the storage
  // under the loop.
  std::vector<ecs::Entity> tagged;
  for (const ecs::Entity e : registry.view<Tag>()) tagged.push_back(e);
  for (auto it = tagged.rbegin(); it != tagged.rend(); ++it) registry.remove<Tag>(*it);
}

}  // namespace

void setEditMode(ecs::Registry& main, ecs::Registry& scene, const std::string& mode,
                 const std::optional<std::string>& base) {
  std::string id = mode;
  std::string custom;
  bool selection = true;
  bool hover = true;
  bool keepsPlayback = false;
  const BuiltInMode* builtIn = findBuiltIn(mode);
  // The base counts only when the mode itself is not built in. Mode "Brush" with base "Crop"
  // stores the crop identifier, both flags false and the custom name "Brush"; mode "Text" with
  // base "Crop" is plain text mode.
  if (builtIn == nullptr && base) {
    builtIn = findBuiltIn(*base);
    if (builtIn != nullptr) custom = mode;
  }
  if (builtIn != nullptr) {
    id = std::string(builtIn->id);
    selection = builtIn->selectionAllowed;
    hover = builtIn->hoverHighlightAllowed;
    keepsPlayback = builtIn->keepsPlayback;
  }
  if (!keepsPlayback) {
    removeEverywhere<designblocks::IsPlayingTag>(scene);
    removeEverywhere<designblocks::BeganPlaybackTag>(scene);
  }
  (void)getSingletonComponent<EditorState>(main);
  // The call above has created the state if it was missing, so size() - 1 cannot wrap below zero.
  const auto& storage = main.storage<EditorState>();
  const ecs::Entity state = storage.at(storage.size() - 1);
  main.patch<EditorState>(state, [&](EditorState& s) {
    s.editMode = id;
    // Written even when empty, which clears the name left by an earlier custom mode.
    s.customEditModeName = custom;
    s.selectionAllowed = selection;
    s.hoverHighlightAllowed = hover;
  });
}

std::string editModeName(const EditorState& state) {
  if (!state.customEditModeName.empty()) return state.customEditModeName;
  if (const BuiltInMode* m = findBuiltIn(state.editMode)) return std::string(m->hostName);
  return state.editMode;
}

}  // namespace qor::editor
