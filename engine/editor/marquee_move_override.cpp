/*
 * Looks only at the newest history entry, and not even at that while the setting is off; with both
 * keys held the answer is false.
 */
#include "engine/editor/marquee_move_override.h"

#include "engine/model/inputs/input_state.h"
#include "engine/selection/input_queries.h"
#include "engine/settings/qor_settings.h"

namespace qor::editor {

bool isMarqueeMoveOverrideActive(const settings::QORSettings& settings, const inputs::InputState& input) {
  if (!settings.page.marqueeSelectOnBodyDrag) return false;
  const inputs::InputHistoryEntry& newest = inputs::newestEntry(input);
  return newest.commandIsHeld && !newest.shiftIsHeld;
}

}  // namespace qor::editor
