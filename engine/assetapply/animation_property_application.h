// Writing one changed preset property into the animation in the selected
// block's slot of the preset's mode.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assetapply {

// The property goes to whatever animation sits in the slot, whatever the
// preset's type. Keys with their own handling: "playback/duration",
// "animationEasing", "textWritingStyle", "textWritingOverlap", the slide
// and pan directions (by name: "Up", "Right", "Down", "Left") and the
// 1-to-100 intensities; any other key writes the member named after its
// last "/" of the animation's props. A failure changes nothing: no
// selection, no animation in the slot, a malformed asset, an unknown name
// (easing, writing style, direction or enumerator) or value form.
Result<void> applyAnimationProperty(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                                    const assets::AssetProperty& property);

}  // namespace qor::assetapply
