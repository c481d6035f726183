// The facade's editor: its environment (safe area, memory, export size,
// cursor, interaction), the edit mode, the selection, the editing role and
// the editor's events.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QOREditorApi : public QORFacadeBase<QOREditorApi> {
 public:
  // ---- Editor environment (qor_editor_environment.cpp) ----
  // Distances from the viewport edges that framing keeps free; finite and
  // not negative.
  QORResult<void> setSafeAreaInsets(const types::OuterMargin2D& insets);
  types::OuterMargin2D getSafeAreaInsets();
  // The process's virtual memory size and the system's free memory, bytes.
  QORResult<std::int64_t> getUsedMemory();
  QORResult<std::int64_t> getAvailableMemory();
  // The largest side of an export, in pixels.
  QORResult<std::int32_t> getMaxExportSize();
  // The cursor the editor asks the host to show (editor::CursorType) and
  // its rotation.
  std::uint32_t getCursorType();
  float getCursorRotation();
  // Whether the user is in the middle of a crop, transform, move, drag
  // selection or touch gesture.
  bool unstable_isInteractionHappening();
  // Changes of the editor state, of the selection and clicks on blocks,
  // delivered after the update in which they happened.
  Subscription subscribeToEditorState(std::function<void()> callback);
  Subscription subscribeToSelectionChange(std::function<void()> callback);
  Subscription subscribeToBlockClicked(std::function<void(Block)> callback);

  // ---- Edit mode (qor_editor_edit_mode.cpp) ----
  // The host name of the current mode ("Transform", "Playback", ... or the
  // custom name). Setting a mode other than playback stops playback; an
  // empty base is no base.
  std::string getEditMode();
  void setEditMode(const std::string& mode, const std::string& base);

  // Selection (qor_editor_selection.cpp).
  QORResult<void> setSelectionEnabled(Block block, bool enabled);
  QORResult<bool> isSelectionEnabled(Block block);
  QORResult<void> select(Block block);
  QORResult<void> setSelected(Block block, bool selected);
  QORResult<bool> isSelected(Block block);
  std::vector<Block> findAllSelected();

  // The editing role by its name ("Creator", "Adopter", "Viewer",
  // "Presenter"); setting it resets the global scopes to the role's defaults
  // (qor_editor_role.cpp).
  QORResult<void> setRole(const std::string& role);
  std::string getRole();
  // Told the new role's name once per role change, during update().
  Subscription subscribeToRoleChange(std::function<void(const std::string&)> callback);

  // Whether the compute context can render in Display P3; false, never an
  // error, when it cannot.
  QORResult<bool> supportsP3();

 protected:
  QOREditorApi() = default;
  ~QOREditorApi() = default;
};

}  // namespace qor
