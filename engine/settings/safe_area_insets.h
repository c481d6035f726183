// The safe-area insets of the viewport: distances from its edges, in screen
// points, that framing and clamping keep free. They are part of the
// settings record but have no key path.
#pragma once

#include "engine/ecs/fwd.h"
#include "engine/result/result.h"
#include "engine/types/value_types.h"

namespace qor::settings {

// Stores the insets and announces the settings change. Fails with
// EDITOR.SAFE_AREA_INSETS_NOT_FINITE when any value is not finite (tested
// for all four first), then with EDITOR.SAFE_AREA_INSETS_NEGATIVE when any
// is below 0; a failure stores nothing.
Result<void> setSafeAreaInsets(ecs::Registry& main, const types::OuterMargin2D& insets);

// The stored insets (the settings record is created when missing).
types::OuterMargin2D getSafeAreaInsets(ecs::Registry& main);

}  // namespace qor::settings
