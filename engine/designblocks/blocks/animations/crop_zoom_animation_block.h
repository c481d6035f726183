// The crop zoom in and out animation, which zooms a block's content inside
// its crop, and its document form.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kCropZoomAnimationBlockKey = "//velmar.qor/animation/crop_zoom";

class CropZoomAnimationBlock final : public AnimationBlock<CropZoomAnimationBlock, CropZoomAnimation> {};

// "version", "scale", "fade"; version 1 has no "fade": it reads as false.
// A read that fails throws as the value forms do (types/json_forms.h) and
// leaves the props as they were.
inline constexpr int kCropZoomVersion = 2;
void writeCropZoomAnimation(cereal::JSONOutputArchive& archive, const CropZoomAnimation& props);
void readCropZoomAnimation(cereal::JSONInputArchive& archive, CropZoomAnimation& props);

}  // namespace qor::designblocks
