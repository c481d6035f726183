// The facade's text cursor of the text edit mode.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORTextCursorApi : public QORFacadeBase<QORTextCursorApi> {
 public:
  // ---- Text cursor of the text edit mode (qor_text_cursor.cpp) ----
  // The caret or selection of the block being edited, in grapheme indices;
  // none while no block is edited.
  std::optional<std::array<std::int32_t, 2>> getTextCursorRange();
  // Queues the selection of the block being edited (-1: the text's start or
  // end); applied in the next update. "BLOCK.TEXT_NO_BLOCK_BEING_EDITED"
  // while none is edited, "BLOCK.TEXT_RANGE_NEGATIVE" and
  // "BLOCK.TEXT_RANGE_INVALID_ORDER" for bad bounds; a `to` past the end is
  // clamped.
  QORResult<void> setTextCursorRange(std::int32_t from, std::int32_t to);
  // The screen position of the top of the text caret, as the last editing
  // pass left it.
  float getTextCursorPositionInScreenSpaceX();
  float getTextCursorPositionInScreenSpaceY();
  // The caret range and the composition range of the edit, answered by the
  // text edit mode in one update; {0, 0} while no block is edited.
  std::array<float, 2> unstable_getCursorPosition();
  std::array<float, 2> unstable_getCompositionRange();
  // The global ink box of each grapheme of the range (all zero for one
  // without ink, such as a space).
  QORResult<std::vector<types::CharacterInkBox>> getTextCharacterInkBoxes(Block block, std::int32_t from,
                                                                          std::int32_t to);

 protected:
  QORTextCursorApi() = default;
  ~QORTextCursorApi() = default;
};

}  // namespace qor
