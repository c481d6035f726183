// Fitting a crop to its frame: storing a crop, keeping a requested crop
// translation where the content still covers the frame, and rescaling a
// crop so that the content covers the frame at the crop's rotation.
//
// The crop maps content space to frame space by T * R * S (the translation
// times the frame size, the rotation about z, the scales); in content space
// the content is the rectangle (0, 0)..(w, h) of a w x h frame.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/value_types.h"

namespace qor::editor {

// Stores the crop (adding Crop when missing) and sets a present
// ContentFillMode to Crop.
void applyCrop(ecs::Entity block, const types::Crop& crop, entities::SceneEntitiesService& entities);

// The crop translation (relative to the frame size) nearest to the frame
// offset `offset` at which the content, placed by `placement` (with
// `inverse` its inverse) moved to that offset, still contains the frame's
// box; when no translation does, the one nearest the content's origin.
glm::vec2 clampCropTranslation(const glm::vec2& offset, const glm::mat4& placement, const glm::mat4& inverse,
                               const glm::vec2& size);

// Rescales the block's crop about the content point under the frame centre
// so that the content covers the frame. Relative (`absoluteScale` false):
// by max(scaleFactor, 1) over the current coverage, at least `minScale`, at
// most `maxScale`. Absolute: by `scaleFactor`, bounded by the bounds over
// the coverage. A negative bound is no bound. The scales keep their ratio
// and signs and grow until the rotated content covers the frame; a scale
// that would fall below 1e-6 resets both to 1. The translation is clamped
// so the content covers the frame. Nothing happens for a block without a
// positive, finite frame, or when the result would not be finite.
void adjustCropToFillFrame(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                           const designblocks::LaidOutScene& laidOut, ecs::Entity block, bool absoluteScale,
                           float scaleFactor, float minScale, float maxScale);

}  // namespace qor::editor
