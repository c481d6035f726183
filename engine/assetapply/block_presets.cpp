/*
 * Dispatches on the kind of preset and rewrites a block's size, position and crop to match. Both
 * ratio presets meet in applyAspectRatio, which either resizes the block at its present height or
 * has cutFrameToRatio recut the frame inside the content; a content ratio is first read from the
 * block's fill. A fixed size goes through applyFixedSize, which settles the unit before resizing.
 * FixedAspectRatioTag and FixedSizeTag exclude each other here: each path removes the one it does
 * not set, and a free ratio removes both.
 */
#include "engine/assetapply/block_presets.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include <glm/glm.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/block_transform.h"
#include "engine/scene/scene_actions.h"
#include "engine/settings/settings_access.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;

bool isPage(const ecs::Registry& registry, ecs::Entity block) {
  const auto* type = registry.tryGet<db::DesignBlockType>(block);
  return type != nullptr && type->key == "//velmar.qor/page";
}

// Settings are read from the main registry, while the blocks handled here live in the scene
// registry.
const settings::PageSettings& pageSettings(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry).page;
}

// Turns a vector about the origin by an angle in radians: (1, 0) at a quarter turn becomes (0, 1).
glm::vec2 rotated(glm::vec2 v, float angle) {
  return {v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle)};
}

// Cuts the frame to the largest w : h rectangle inside the content, as the
// block is laid out now.
void cutFrameToRatio(ecs::Registry& registry, const db::LaidOutScene& laidOut, ecs::Entity block, float w, float h) {
  // A block without a laid out frame or a transform keeps its geometry, as there is nothing to
  // measure the cut against.
  const auto* frame = laidOut.frame(block);
  const auto* local = registry.tryGet<scene::LocalToParent>(block);
  if (frame == nullptr || local == nullptr) return;
  const float fw = frame->dimensions.x;
  const float fh = frame->dimensions.y;
  // Crop and matrix are copied before anything is written, so every later step computes from the
  // old geometry. getOrEmplace also makes sure that the patch at the end finds a crop.
  const types::Crop crop = registry.getOrEmplace<types::Crop>(block);
  const glm::mat4 L = local->value;
  const float r = crop.rotation;
  const float cw = crop.scaleX * fw;
  const float ch = crop.scaleY * fh;
  const float k = h / w;
  // In the content's own axes a W by kW frame turned by r spans W(|cos r| + k|sin r|) across and
  // W(|sin r| + k|cos r|) down. Each span must fit the content, and the smaller W satisfies both.
  // For content of 400 by 300 without rotation, 1:1 gives min(400, 300) = 300, and 16:9 gives
  // min(400, 533) = 400 with a height of 225.
  const float m = std::min(std::abs(cw / (k * std::abs(std::sin(r)) + std::abs(std::cos(r)))),
                           std::abs(ch / (k * std::abs(std::cos(r)) + std::abs(std::sin(r)))));
  const float W = m;
  const float H = k * m;
  registry.emplaceOrReplace<layout::Size>(block, layout::Size(W, H));
  const glm::vec2 t(crop.translationX * fw, crop.translationY * fh);
  // The new frame is centred on the content's centre, taken into parent space through the old
  // transform.
  const glm::vec2 centre = t + rotated({cw / 2.0f, ch / 2.0f}, r);
  const glm::vec2 P = glm::vec2(L * glm::vec4(centre, 0.0f, 1.0f));
  const glm::vec2 Q(P.x - W / 2.0f, P.y - H / 2.0f);
  const auto* euler = registry.tryGet<scene::EulerRotation>(block);
  const float b = euler == nullptr ? 0.0f : euler->value.z;
  // Q is the corner of an unrotated frame centred on P. Turning it about P by the block's own
  // angle gives the position from which the rotated frame is still centred on P.
  const glm::vec2 O = P + rotated(Q - P, b);
  registry.emplaceOrReplace<layout::Position>(block, O.x, O.y);
  // V is the new origin seen from the old frame. Subtracting it from the old translation keeps the
  // content still while the frame moves under it.
  const glm::vec2 V = glm::vec2(glm::inverse(L) * glm::vec4(O, 0.0f, 1.0f));
  registry.patch<types::Crop>(block, [&](types::Crop& c) {
    // Crop values are fractions of the frame, so they are divided by the new size. Cutting an
    // uncropped 400 by 300 frame to 300 by 300 puts V at (50, 0), so scaleX becomes 400 / 300 =
    // 1.33 and translationX becomes -50 / 300 = -0.17.
    c.scaleX = cw / W;
    c.scaleY = ch / H;
    c.translationX = (t.x - V.x) / W;
    c.translationY = (t.y - V.y) / H;
  });
}

Result<void> applyAspectRatio(core::ServiceRegistry& services, ecs::Entity block, float w, float h) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = scene.registry;
  const bool page = isPage(registry, block);
  // Checked before the first write, so a refused page keeps its tags and its geometry.
  if (page && !pageSettings(services).allowResizeInteraction) return makeError(ErrorId::EDITOR_PAGE_RESIZE_DISABLED);
  registry.remove<db::FixedSizeTag>(block);
  const auto* mode = registry.tryGet<types::ContentFillMode>(block);
  Result<void> result;
  if (page || (mode != nullptr && *mode == types::ContentFillMode::Contain)) {
    const auto* size = registry.tryGet<layout::Size>(block);
    const float H0 = size == nullptr ? 0.0f : size->height.value;
    const float W0 = size == nullptr ? 0.0f : size->width.value;
    // The height stays and the width follows from the ratio: a 1080 by 1080 page set to 16:9
    // becomes 1920 wide.
    const float W = w / h * H0;
    result = operations::resizeContentAware(services, {block}, W, H0);
    const ecs::Entity root = db::DesignBlockUtils::findRootScene(scene);
    const auto* props = registry.valid(root) ? registry.tryGet<db::SceneProps>(root) : nullptr;
    const auto* local = registry.tryGet<scene::LocalToParent>(block);
    // Outside a free layout the block is shifted by half the change in width, so that it grows or
    // shrinks about its middle: from 1080 to 1920 the shift is -420. The shift goes through the
    // block's transform, so it follows the block's rotation.
    if (!(props != nullptr && props->layout == types::SceneLayout::Free) && local != nullptr) {
      const glm::vec4 at = local->value * glm::vec4((W0 - W) * 0.5f, 0.0f, 0.0f, 1.0f);
      registry.emplaceOrReplace<layout::Position>(block, at.x, at.y);
    }
  } else {
    // A block created or resized just before has no frame yet or an old
    // one: the cut is taken from the block as laid out now.
    QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
    cutFrameToRatio(registry, db::LaidOutScene(fresh, registry), block, w, h);
  }
  registry.getOrEmplace<db::FixedAspectRatioTag>(block);
  return result;
}

Result<std::pair<float, float>> contentAspectRatio(core::ServiceRegistry& services, ecs::Entity block) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  const auto* fill = scene.registry.tryGet<db::Fill>(block);
  if (fill == nullptr || !scene.registry.valid(fill->value)) return makeError(ErrorId::BLOCK_CONTENT_ASPECT_NO_FILL);
  const bool image = scene.registry.allOf<db::ImageFill>(fill->value);
  // A video fill is accepted by either of its two components; fills of other kinds have no content
  // ratio to offer.
  if (!image && !scene.registry.anyOf<db::VideoFill, db::VideoFillSource>(fill->value)) {
    return makeError(ErrorId::BLOCK_CONTENT_ASPECT_NOT_IMAGE_OR_VIDEO);
  }
  // The size of an image or a video is its own: the frame (which only
  // other fills take as their size) plays no part.
  const auto size = layout::fillSourceDimensions(services, scene, fill->value, db::DesignBlockFrame{});
  // Both sides must be positive, because applyAspectRatio divides them by each other.
  if (size && size->x > 0.0f && size->y > 0.0f) return std::pair{size->x, size->y};
  return makeError(image ? ErrorId::BLOCK_CONTENT_ASPECT_IMAGE_NO_DIMENSIONS
                         : ErrorId::BLOCK_CONTENT_ASPECT_VIDEO_NO_DIMENSIONS);
}

// The preset's size in the unit of the block's scene.
std::pair<float, float> inSceneUnit(const ecs::Registry& registry, ecs::Entity block,
                                    const assets::AssetFixedSize& preset) {
  // A block without a SceneRef is looked up as if it were the scene itself. If no SceneProps are
  // found, the preset's numbers are used unconverted.
  ecs::Entity sceneBlock = block;
  if (const auto* ref = registry.tryGet<scene::SceneRef>(block)) sceneBlock = ref->value;
  const auto* props = registry.valid(sceneBlock) ? registry.tryGet<db::SceneProps>(sceneBlock) : nullptr;
  if (props == nullptr) return {preset.width, preset.height};
  const float dpi = props->dpi;
  // Pixels are the common step between the two units. At 300 dpi, 210 mm is 210 * 300 / 25.4 =
  // 2480.3 pixels; for a scene in inches the dpi cancels out and 8.27 remains.
  const auto toPixels = [&](float v) {
    if (preset.designUnit == types::DesignUnit::Inch) return v * dpi;
    if (preset.designUnit == types::DesignUnit::Millimeter) return v * dpi / 25.4f;
    return v;
  };
  const auto fromPixels = [&](float v) {
    if (props->designUnit == types::DesignUnit::Millimeter) return v / dpi * 25.4f;
    if (props->designUnit == types::DesignUnit::Inch) return v / dpi;
    return v;
  };
  return {fromPixels(toPixels(preset.width)), fromPixels(toPixels(preset.height))};
}

Result<void> applyFixedSize(core::ServiceRegistry& services, ecs::Entity block, const assets::AssetFixedSize& preset) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  registry.remove<db::FixedAspectRatioTag>(block);
  Result<void> result;
  if (isPage(registry, block)) {
    // The scene takes the preset's unit first, so the preset's numbers can be used for the page as
    // they stand. If the conversion fails, the page is not resized.
    result = scene::SceneActions::convertToDesignUnit(services, preset.designUnit);
    if (result.hasValue()) result = operations::resizeContentAware(services, {block}, preset.width, preset.height);
  } else {
    // Another block must not change the unit of its whole scene, so the preset is converted
    // instead.
    const auto [width, height] = inSceneUnit(registry, block, preset);
    result = operations::resizeContentAware(services, {block}, width, height);
  }
  registry.getOrEmplace<db::FixedSizeTag>(block);
  return result;
}

}  // namespace

// The four alternatives are tested in turn, and the last line takes what remains as a fixed size.
// A new alternative needs its own branch above it, since std::get throws on a mismatch.
Result<void> applyPresetToBlock(core::ServiceRegistry& services, ecs::Entity block,
                                const assets::AssetTransformPreset& preset) {
  if (const auto* fixed = std::get_if<assets::AssetFixedAspectRatio>(&preset)) {
    return applyAspectRatio(services, block, fixed->width, fixed->height);
  }
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // A free ratio only lifts the constraint: the tags go and the geometry stays. A page may refuse
  // this for two reasons, either because resizing is off or because it is restricted to a fixed
  // ratio.
  if (std::holds_alternative<assets::AssetFreeAspectRatio>(preset)) {
    if (isPage(registry, block)) {
      if (!pageSettings(services).allowResizeInteraction) return makeError(ErrorId::EDITOR_PAGE_RESIZE_DISABLED);
      if (pageSettings(services).restrictResizeInteractionToFixedAspectRatio) {
        return makeError(ErrorId::EDITOR_PAGE_RESIZE_FIXED_ASPECT_ONLY);
      }
    }
    registry.remove<db::FixedAspectRatioTag>(block);
    registry.remove<db::FixedSizeTag>(block);
    return {};
  }
  if (std::holds_alternative<assets::AssetContentAspectRatio>(preset)) {
    // A block without usable content returns its error here, before any tag or size has been
    // touched.
    QOR_TRY(const auto size, contentAspectRatio(services, block));
    return applyAspectRatio(services, block, size.first, size.second);
  }
  return applyFixedSize(services, block, std::get<assets::AssetFixedSize>(preset));
}

}  // namespace qor::assetapply
