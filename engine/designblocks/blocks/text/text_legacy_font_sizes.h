// Font sizes of old text records: up to text record version 6 a text
// block's font size was stored in the scene's design unit; since then it is
// stored in points. The text block reader keeps the record version it read
// on the block (a std::int16_t component); once a scene document is loaded,
// the sizes of the blocks read from an old record are converted.
#pragma once

#include <cstdint>

#include "engine/ecs/fwd.h"

namespace qor::designblocks {

struct SceneProps;

// The newest text record version whose font size is in design units.
inline constexpr std::int16_t kLastTextVersionWithDesignUnitFontSize = 6;

// Converts the font size of every text block read from an old record into
// points by the scene's design unit (and dpi for pixels), with an update
// notification. Font sizes stay positive and finite: should the scene's
// values give none, the size stays as it was stored.
void convertLegacyTextFontSizes(ecs::Registry& registry, const SceneProps& scene);

}  // namespace qor::designblocks
