/*
 * Edits a block's crop in two ways: refitting it when the frame changes size, and zooming it to a
 * requested ratio. Both go through the same placement matrix: its inverse gives the content point
 * under the frame centre, and the resulting pixel shift is turned back into a translation relative
 * to the frame. Refitting measures the zoom against a Cover crop and leaves the fill mode as it
 * is. Zooming scales the crop directly and switches a present fill mode to Crop.
 */
#include "engine/designblocks/actions/crop_helpers.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::designblocks::DesignBlockUtils {

namespace {

bool finitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

// The placement of the content in frame pixels: translate, rotate, scale.
glm::mat4 cropPlacement(const types::Crop& crop, float width, float height) {
  // Each glm call multiplies on the right, so a content point is scaled first, then rotated about
  // the content origin, then shifted. The shift is in pixels: a translation of 0.5 on a 200 wide
  // frame moves by 100.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(crop.translationX * width, crop.translationY * height, 0.0f));
  m = glm::rotate(m, crop.rotation, glm::vec3(0.0f, 0.0f, 1.0f));
  return glm::scale(m, glm::vec3(crop.scaleX, crop.scaleY, 1.0f));
}

// Signs are dropped, so a mirrored crop with scales (-2, 3) has zoom 2.
float uniformScale(const types::Crop& crop) { return std::min(std::abs(crop.scaleX), std::abs(crop.scaleY)); }

bool isCroppable(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  if (const auto* kind = std::as_const(registry).tryGet<DesignBlockKind>(block); kind && kind->value == "sticker") return false;
  const auto* fill = std::as_const(registry).tryGet<Fill>(block);
  // Once a block has a fill, its own tag no longer counts and the fill's tag decides.
  if (registry.allOf<editor::CroppableTag>(block) && !fill) return true;
  return fill && registry.valid(fill->value) && registry.allOf<editor::CroppableTag>(fill->value);
}

void adjustCropToFrameResize(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                             ecs::Entity block, float oldWidth, float oldHeight, float newWidth, float newHeight) {
  if (!finitePositive(oldWidth) || !finitePositive(oldHeight) || !finitePositive(newWidth) ||
      !finitePositive(newHeight)) {
    return;
  }
  ecs::Registry& registry = entities.registry;
  const auto* mode = std::as_const(registry).tryGet<types::ContentFillMode>(block);
  const auto* cropPtr = std::as_const(registry).tryGet<types::Crop>(block);
  const auto* fill = std::as_const(registry).tryGet<Fill>(block);
  // With a fill present, isCroppable also checks that the fill entity is alive, which the use of
  // fill->value below relies on.
  if (!mode || !cropPtr || !fill || !isCroppable(entities, block)) return;
  if (*mode != types::ContentFillMode::Crop && *mode != types::ContentFillMode::Cover) return;
  const types::Crop crop = *cropPtr;

  DesignBlockFrame frame;
  if (const auto* current = std::as_const(registry).tryGet<DesignBlockFrame>(block)) frame = *current;
  const auto source = layout::fillSourceDimensions(services, entities, fill->value, frame);
  if (!source || !finitePositive(source->x) || !finitePositive(source->y)) return;

  // Only the scales of the two Cover crops are read below, not their translations.
  const auto center = types::HorizontalContentFillAlignment::Center;
  const auto middle = types::VerticalContentFillAlignment::Center;
  const types::Crop coverOld = layout::contentFillCrop(crop, types::ContentFillMode::Cover,
                                                       glm::vec2(oldWidth, oldHeight), *source, true, center, middle);
  const types::Crop coverNew = layout::contentFillCrop(crop, types::ContentFillMode::Cover,
                                                       glm::vec2(newWidth, newHeight), *source, true, center, middle);
  const float coverOldScale = uniformScale(coverOld);
  // k is the zoom beyond Cover: a crop at 1.5 over an old Cover scale of 1 gives 1.5, and new
  // Cover scales of (1, 2) then become (1.5, 3). A near-zero old Cover scale would blow up the
  // division, so k falls back to 1.
  const float k = coverOldScale > 1e-6f ? uniformScale(crop) / coverOldScale : 1.0f;

  types::Crop next = crop;
  next.scaleX = k * coverNew.scaleX;
  next.scaleY = k * coverNew.scaleY;

  const glm::vec4 p = types::invertTransform(cropPlacement(crop, oldWidth, oldHeight)) *
                      glm::vec4(oldWidth / 2.0f, oldHeight / 2.0f, 0.0f, 1.0f);
  const glm::vec4 moved = cropPlacement(next, newWidth, newHeight) * p;
  next.translationX += (newWidth / 2.0f - moved.x) / newWidth;
  next.translationY += (newHeight / 2.0f - moved.y) / newHeight;

  // Raises a scale to at least the Cover size while keeping its sign, which matters when k is
  // below 1.
  auto floorScale = [](float& scale, float cover) {
    if (std::abs(cover) > std::abs(scale)) scale = std::copysign(std::abs(cover), scale);
  };
  floorScale(next.scaleX, coverNew.scaleX);
  floorScale(next.scaleY, coverNew.scaleY);
  // In frame units an unrotated content spans t to t + scale, or t - |scale| to t when mirrored,
  // and must contain 0 to 1. Scale 1.5 allows -0.5 to 0; scale -1.5 allows 1 to 1.5. std::clamp
  // needs its lower bound not above the upper, so |scale| must be at least 1 and the floor has to
  // run first.
  auto clampTranslation = [](float& translation, float scale) {
    if (scale >= 0.0f) {
      translation = std::clamp(translation, 1.0f - std::abs(scale), 0.0f);
    } else {
      translation = std::clamp(translation, 1.0f, std::abs(scale));
    }
  };
  clampTranslation(next.translationX, next.scaleX);
  clampTranslation(next.translationY, next.scaleY);

  const bool finite = std::isfinite(next.scaleX) && std::isfinite(next.scaleY) &&
                      std::isfinite(next.translationX) && std::isfinite(next.translationY);
  // Overflow or NaN leaves the stored crop as it was.
  if (!finite) return;
  registry.replace<types::Crop>(block, next);
}

}  // namespace qor::designblocks::DesignBlockUtils

namespace qor::editor {

using designblocks::DesignBlockUtils::cropPlacement;
using designblocks::DesignBlockUtils::uniformScale;

// A crop without a fill mode counts as the block's own, not as derived.
bool cropIsDerived(const ecs::Registry& registry, ecs::Entity block) {
  const auto* mode = std::as_const(registry).tryGet<types::ContentFillMode>(block);
  return registry.allOf<types::Crop>(block) && mode != nullptr && *mode != types::ContentFillMode::Crop;
}

float getCropScaleRatio(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const auto* crop = std::as_const(entities.registry).tryGet<types::Crop>(block);
  return crop != nullptr ? uniformScale(*crop) : 1.0f;
}

std::expected<void, std::string> setCropScaleRatio(const entities::UpToDate& fresh, core::ServiceRegistry& services,
                                                   ecs::Entity block, float ratio) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  // The crop is added before the early returns, so it stays even when no zoom follows.
  registry.getOrEmplace<types::Crop>(block);
  // NaN becomes 0 and so zooms to 1e-7, while an infinite ratio returns on the next line.
  if (std::isnan(ratio)) ratio = 0.0f;
  if (!std::isfinite(ratio)) return {};
  const types::Crop crop = registry.get<types::Crop>(block);
  // One factor for both axes keeps their proportion and signs: scales (1, 1.5) with ratio 2 give
  // factor 2 and (2, 3). The lower limits avoid a division by zero.
  const float factor = std::max(ratio, 1e-7f) / std::max(uniformScale(crop), 1e-7f);
  // An unchanged zoom returns here, before the fill mode is touched.
  if (factor == 1.0f) return {};

  const auto frame = designblocks::DesignBlockUtils::getFrame(fresh, entities, block);
  if (!frame) return std::unexpected(frame.error());
  const float w = frame->dimensions.x;
  const float h = frame->dimensions.y;
  // Written as a negation so that a NaN size is rejected too.
  if (!(w > 0.0f) || !(h > 0.0f)) return {};

  const glm::mat4 placement = cropPlacement(crop, w, h);
  const glm::vec4 p = types::invertTransform(placement) * glm::vec4(w / 2.0f, h / 2.0f, 0.0f, 1.0f);
  // Scaling by the factor would move p away from the centre, and this shift cancels that. The
  // fourth component is 0, so only rotation and scale apply. Example: width 100, scale 1, no
  // translation or rotation, factor 2: p.x is 50, the shift is -50, and 50 * 2 - 50 is 50 again.
  const glm::vec4 delta = placement * glm::vec4(-p.x * (factor - 1.0f), -p.y * (factor - 1.0f), 0.0f, 0.0f);

  types::Crop next = crop;
  next.scaleX *= factor;
  next.scaleY *= factor;
  next.translationX += delta.x / w;
  next.translationY += delta.y / h;

  setCropValue(services, entities, block, crop, next);
  // From here on cropIsDerived answers false for the block. A missing mode is not added.
  if (registry.allOf<types::ContentFillMode>(block)) {
    registry.patch<types::ContentFillMode>(block, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
  return {};
}

}  // namespace qor::editor
