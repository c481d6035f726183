// The caret of the text edit mode, drawn and as the rest of the engine reads
// it: for each block being edited, the gizmos of its composition, selection
// and caret for this frame (the caret and selection only while
// "renderTextCursorAndSelectionInEngine" is on), the shaped line that holds
// the caret (the TextEditingState's caretLineIndex) and, while there is no
// selection, the screen position of the caret's top in the editor state.
#pragma once

#include "engine/entities/system.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::editor {

class TextEditRenderPrepareSystem final : public entities::System<TextEditRenderPrepareSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
