// Editor records named by the main module's reflection records and core
// commands. Plain records, without behaviour, until the editor area (edit
// modes, crop editing, history) is built.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"

namespace qor::editor {

// On the scene entity: the next history snapshot command stores an undo
// step, under the name in HistoryEditName.
struct NeedsHistorySnapshotTag {};
struct HistoryEditName {
  std::string value;
  bool operator==(const HistoryEditName&) const = default;
};
// On the scene entity: the pending snapshot also brings the camera back
// when it is undone or redone to.
struct IncludeCameraStateInSnapshotTag {};

// Commands without data: their presence on a command entity is the request.
struct UndoCommand {};
struct RedoCommand {};

// The mouse cursor the editor asks the host to show.
enum class CursorType : std::uint32_t { Arrow = 0, Move = 1, MoveNotPermitted = 2, Resize = 3, Rotate = 4, Text = 5 };

// The crop translation wanted for the selected block, as an absolute offset.
struct SetAbsoluteCropTranslation {
  glm::vec<2, float> value{0.0f, 0.0f};
  bool operator==(const SetAbsoluteCropTranslation&) const = default;
};

// The width (x) and height (y) wanted for the selected block's crop area.
struct SetCropAreaSize {
  glm::vec<2, float> size{0.0f, 0.0f};
  bool operator==(const SetCropAreaSize&) const = default;
};

// The id of the edit mode a new editor state starts in.
inline constexpr const char* kTransformEditModeId = "qor/editMode/transform";
// The ids of the crop and vector path edit modes.
inline constexpr const char* kCropEditModeId = "qor/editMode/crop";
inline constexpr const char* kVectorEditModeId = "qor/editMode/vector";

// The singleton editor state of the engine-global registry: the current
// edit mode and the editor's interaction flags.
struct EditorState {
  std::string editMode = kTransformEditModeId;
  std::string customEditModeName;
  bool selectionAllowed = true;
  bool hoverHighlightAllowed = true;
  CursorType cursorType = CursorType::Arrow;
  float cursorRotation = 0.0f;
  glm::vec<2, float> textCursorScreenPosition{0.0f, 0.0f};
  bool operator==(const EditorState&) const = default;
};

// On a scene block: how far blocks of a type (by type key) may overshoot
// when they are moved.
struct MovementConstraintsByType {
  std::map<std::string, float> value;
  bool operator==(const MovementConstraintsByType&) const = default;
};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::EditorState>;
extern template class qor::ecs::Storage<qor::editor::HistoryEditName>;
extern template class qor::ecs::Storage<qor::editor::NeedsHistorySnapshotTag>;
