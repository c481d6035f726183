// The animation presets the engine offers, and their editable properties
// as the selected block's animation of that type and slot shows them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"

namespace qor::assetapply {

// The 44 presets: for each in/out type its in preset then its out preset
// ("in/none", "out/none", "in/slide", ...), then the loop presets. Each has
// its mode as its one group, meta "type" and "mode", and an English label.
std::vector<assets::AssetDefinition> animationPresetDefinitions();

// The easing names the presets offer: every reflected easing but the
// quadratic and quartic ones.
std::vector<std::string> presetEasingNames();

// "Up", "Right", "Down", "Left": the directions of slide and pan presets.
const std::vector<std::string>& directionNames();
// The index into directionNames of an angle in radians (0 right, pi/2 down).
std::size_t directionFromAngle(float angle);

// Replaces the result's payload properties with the preset's editable
// properties: the values of `block`'s animation in the preset's slot when it
// is of the preset's type, else the defaults. Leaves results without a
// valid mode, without a type, or of type "none" as they are. Reads the
// scene only.
void fillAnimationAssetProperties(assets::FindAssetResult& result, core::ServiceRegistry& services,
                                  ecs::Entity block, const std::vector<std::string>& easingNames);

}  // namespace qor::assetapply
