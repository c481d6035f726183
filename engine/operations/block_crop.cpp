/*
 * Reads and writes the crop numbers, the uniform scale ratio and the aspect lock of a block in the
 * scene registry. Reads go through supportsCrop and, when the systems compute the crop, bring the
 * scene up to date before looking at it. A write runs its checks first; a write of a single number
 * then builds a complete next Crop beside the old one and hands both to writeCrop. For a page
 * whose children follow the crop, settlePageForChildren has to run before writeCrop, and the
 * witness it returns is what tells writeCrop to use the laid-out frame. The aspect lock is kept
 * apart from these numbers, as a tag on the block.
 */
#include "engine/operations/block_crop.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/operations/block_bounds.h"
#include "engine/operations/block_checks.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

using entities::SceneEntitiesService;
using types::Crop;

// Settings live in the registry of the main entities service, while blocks and their crops live in
// that of the scene service. The result is a reference into that registry, not a copy.
const settings::PageSettings& pageSettingsOf(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry).page;
}

bool isPage(const ecs::Registry& registry, ecs::Entity e) { return registry.allOf<designblocks::Page>(e); }

// Maps the value to a member pointer, so one read and one write path serve all the numbers:
// `crop->*cropMember(value)` reads and `next.*cropMember(value) = number` writes. Rotation leaves
// the switch and is answered by the final return, which gives the function a result on every path.
float Crop::*cropMember(CropValue value) {
  switch (value) {
    case CropValue::ScaleX:
      return &Crop::scaleX;
    case CropValue::ScaleY:
      return &Crop::scaleY;
    case CropValue::TranslationX:
      return &Crop::translationX;
    case CropValue::TranslationY:
      return &Crop::translationY;
    case CropValue::Rotation:
      break;
  }
  return &Crop::rotation;
}

// The name goes into the error that refuses a render block, so the caller sees which operation was
// turned down.
const char* operationOf(CropValue value) {
  switch (value) {
    case CropValue::ScaleX:
      return "setCropScaleX";
    case CropValue::ScaleY:
      return "setCropScaleY";
    case CropValue::TranslationX:
      return "setCropTranslationX";
    case CropValue::TranslationY:
      return "setCropTranslationY";
    case CropValue::Rotation:
      break;
  }
  return "setCropRotation";
}

// The block check, the scope "layer/crop" and a finite value, in that order.
std::optional<Error> checkCropWrite(core::ServiceRegistry& services, ecs::Entity block, float value,
                                    const char* operation) {
  if (auto error = checkCropWritable(services, block, operation)) return error;
  if (auto error = checkScope(services, block, "layer/crop")) return error;
  if (!std::isfinite(value)) return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}});
  return std::nullopt;
}

// Returns a copy and creates nothing: a block without a Crop yields a default one, and the
// component is left to the later write.
Crop currentCrop(const ecs::Registry& registry, ecs::Entity e) {
  const auto* crop = registry.tryGet<Crop>(e);
  return crop ? *crop : Crop{};
}

// A crop in Cover or Contain mode is computed by the systems: reading it
// brings the scene up to date first.
Result<void> settleDerivedCrop(core::ServiceRegistry& services, ecs::Entity block) {
  // Nothing is computed for a crop that was set by hand, so such a read costs no scene pass.
  if (!editor::cropIsDerived(services.get<SceneEntitiesService>().registry, block)) return {};
  // Only the crop the pass computed is read after it, not a frame.
  QOR_TRY_VOID(entities::bringSceneUpToDate(services, false));
  return {};
}

// A page whose children follow its crop moves them by its laid-out frame,
// so the scene is brought up to date before its crop changes: the witness
// of that pass, none for a block whose crop moves no children.
Result<std::optional<entities::UpToDate>> settlePageForChildren(core::ServiceRegistry& services, ecs::Entity block) {
  // The empty optional is a normal answer, not a failure. A block that is no page, or a page with
  // the setting off, skips the pass, and writeCrop then takes its branch without a frame.
  if (!isPage(services.get<SceneEntitiesService>().registry, block)) return std::optional<entities::UpToDate>();
  if (!pageSettingsOf(services).moveChildrenWhenCroppingFill) return std::optional<entities::UpToDate>();
  QOR_TRY(entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  return std::optional<entities::UpToDate>(std::move(fresh));
}

// Stores the block's new crop, the children of a page following it by the
// page's frame in the pass settlePageForChildren ran. Without that pass the
// block is no page whose children follow its crop, and the writer uses no
// frame.
void writeCrop(core::ServiceRegistry& services, SceneEntitiesService& entities,
               const std::optional<entities::UpToDate>& fresh, ecs::Entity block, const Crop& old, const Crop& next) {
  if (fresh) {
    editor::setCropValue(services, entities, designblocks::LaidOutScene(*fresh, entities.registry), block, old, next);
  } else {
    editor::setCropValue(services, entities, block, old, next);
  }
}

// "BLOCK.NOT_VALID" unless the entity is a known block.
std::optional<Error> checkValidForLock(core::ServiceRegistry& services, ecs::Entity block) {
  if (scene::unknownBlockError(services.get<SceneEntitiesService>(), block)) return Error(ErrorId::BLOCK_NOT_VALID);
  return std::nullopt;
}

// The crop turned by `delta` about the frame centre. A frame without width
// or height gives no position to turn: the translation stays.
Crop turnedCrop(const Crop& old, float angle, float w, float h) {
  // Translations are fractions of the frame, so they are scaled to frame units, taken relative to
  // the centre, rotated and scaled back. With w = 200, h = 100, no translation and a turn from 0
  // to a quarter, x = -100 and y = -50 become 50 and -100, which gives translationX = 150 / 200 =
  // 0.75 and translationY = -50 / 100 = -0.5. Only the difference of the angles turns the
  // position, so setting the present angle again moves nothing beyond rounding.
  const float delta = angle - old.rotation;
  Crop next = old;
  next.rotation = angle;
  if (w != 0.0f && h != 0.0f) {
    const float c = std::cos(delta), s = std::sin(delta);
    const float x = old.translationX * w - w / 2.0f;
    const float y = old.translationY * h - h / 2.0f;
    next.translationX = (w / 2.0f + x * c - y * s) / w;
    next.translationY = (h / 2.0f + x * s + y * c) / h;
  }
  return next;
}

// A page turned by an odd number of quarter turns swaps its width and height.
void swapPageDimensionsOnQuarterTurn(SceneEntitiesService& entities, ecs::Entity page, float delta, float w, float h) {
  // Counts quarter turns with whole turns and the sign removed, so q stays between 0 and 4. A
  // delta of -1.5708 or of 7.854 (450 degrees) gives about 1 and swaps; 3.1416 gives 2 and does
  // not. The tolerance is a hundredth of a quarter turn, about 0.9 degrees: a delta of 0.8 gives q
  // = 0.51, which rounds to the odd 1 but is too far from it to count.
  const float q = std::fmod(std::fabs(delta), 6.2831855f) / 1.5707964f;
  const float n = std::round(q);
  if (static_cast<long>(n) % 2 != 0 && std::fabs(q - n) < 0.01f) {
    // w and h are the values measured before the turn, so the first write cannot change what the
    // second one stores.
    layout::setWidth(entities, page, h);
    layout::setHeight(entities, page, w);
  }
}

}  // namespace

// A render block is an error here, whereas supportsCrop answers false for it. A known block that
// is merely not croppable passes.
std::optional<Error> checkCropWritable(core::ServiceRegistry& services, ecs::Entity block, const char* operation) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (entities.registry.allOf<designblocks::RenderBlockTag>(block)) {
    return Error(ErrorId::EDITOR_CROP_ELEMENT_NOT_CROPPABLE, {{"operation", std::string(operation)}});
  }
  return std::nullopt;
}

Result<bool> supportsCrop(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // This test has to come first: a render block answers false even if it carries a Crop, which the
  // last line would otherwise report as support.
  if (entities.registry.allOf<designblocks::RenderBlockTag>(block)) return false;
  if (designblocks::DesignBlockUtils::isCroppable(entities, block)) return true;
  return entities.registry.allOf<Crop>(block);
}

Result<float> getCropValue(core::ServiceRegistry& services, ecs::Entity block, CropValue value) {
  auto supported = supportsCrop(services, block);
  // Only an error stops the read. An answer of false goes on, and a block without a Crop then gets
  // the neutral 1 for a scale or 0 for the others.
  if (!supported.hasValue()) return std::move(supported).error();
  const auto& registry = services.get<SceneEntitiesService>().registry;
  // The rotation is not among the computed values, so it is read without a pass.
  if (value != CropValue::Rotation) QOR_TRY_VOID(settleDerivedCrop(services, block));
  const bool isScale = value == CropValue::ScaleX || value == CropValue::ScaleY;
  // Looked up after the pass, since the pass may write the crop.
  const auto* crop = registry.tryGet<Crop>(block);
  return crop ? crop->*cropMember(value) : (isScale ? 1.0f : 0.0f);
}

Result<void> setCropValue(core::ServiceRegistry& services, ecs::Entity block, CropValue value, float number) {
  // Rotation leaves before the checks because setCropRotation makes its own, and because a turn
  // also has to move the translation.
  if (value == CropValue::Rotation) return setCropRotation(services, block, number);
  if (auto error = checkCropWrite(services, block, number, operationOf(value))) return std::move(*error);
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  const Crop old = currentCrop(registry, block);
  Crop next = old;
  next.*cropMember(value) = number;
  QOR_TRY(const auto fresh, settlePageForChildren(services, block));
  writeCrop(services, entities, fresh, block, old, next);
  // Done after the crop is stored: in Cover or Contain mode the systems would compute the crop
  // again and the written number would be lost. A block without a fill mode is not given one.
  if (registry.allOf<types::ContentFillMode>(block)) {
    registry.patch<types::ContentFillMode>(block, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
  return {};
}

Result<void> setCropRotation(core::ServiceRegistry& services, ecs::Entity block, float angle) {
  if (auto error = checkCropWrite(services, block, angle, "setCropRotation")) return std::move(*error);
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  // Makes sure a Crop exists, which the plain `get` further down relies on.
  registry.getOrEmplace<Crop>(block);
  QOR_TRY(const designblocks::DesignBlockFrame frame, getLastFrame(services, block));
  const float w = frame.dimensions.x;
  const float h = frame.dimensions.y;

  const Crop old = registry.get<Crop>(block);
  const Crop next = turnedCrop(old, angle, w, h);
  // A finite angle can still give an unusable crop: turning from -3e38 to 3e38 overflows the
  // difference to infinity, whose cosine is NaN. The test stands before the swap, so a refused
  // angle leaves the page's size alone.
  if (!layout::cropIsFinite(next)) {
    return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(angle)}});
  }
  const auto& page = pageSettingsOf(services);
  if (isPage(registry, block) && page.flipDimensionsOn90DegreeCropRotation) {
    swapPageDimensionsOnQuarterTurn(entities, block, angle - old.rotation, w, h);
  }
  // A second pass: the children follow the page as the swap laid it out.
  QOR_TRY(const auto fresh, settlePageForChildren(services, block));
  // The content fill mode stays as it is, unlike after setCropValue.
  writeCrop(services, entities, fresh, block, old, next);
  return {};
}

Result<float> getCropScaleRatio(core::ServiceRegistry& services, ecs::Entity block) {
  auto supported = supportsCrop(services, block);
  if (!supported.hasValue()) return std::move(supported).error();
  auto& entities = services.get<SceneEntitiesService>();
  // No crop means unscaled content, so the ratio is 1 and no pass is needed.
  if (!entities.registry.allOf<Crop>(block)) return 1.0f;
  QOR_TRY_VOID(settleDerivedCrop(services, block));
  return editor::getCropScaleRatio(entities, block);
}

Result<void> setCropScaleRatio(core::ServiceRegistry& services, ecs::Entity block, float ratio) {
  if (auto error = checkCropWrite(services, block, ratio, "setCropScaleRatio")) return std::move(*error);
  // The pass runs for every block here, not just for pages, because the writer requires its
  // witness. The check above only demands a finite ratio; zero and negative numbers are passed on.
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  auto done = editor::setCropScaleRatio(fresh, services, block, ratio);
  // The writer reports failure as a plain message, which is wrapped into an error of this API.
  if (!done) return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", done.error()}});
  return {};
}

// The lock is the mere presence of the tag, so a block that never had it set counts as unlocked.
Result<bool> isCropAspectRatioLocked(core::ServiceRegistry& services, ecs::Entity block) {
  if (auto error = checkValidForLock(services, block)) return std::move(*error);
  return services.get<SceneEntitiesService>().registry.allOf<designblocks::FixedAspectRatioTag>(block);
}

Result<void> setCropAspectRatioLocked(core::ServiceRegistry& services, ecs::Entity block, bool locked) {
  if (auto error = checkValidForLock(services, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/crop")) return std::move(*error);
  auto& registry = services.get<SceneEntitiesService>().registry;
  const bool present = registry.allOf<designblocks::FixedAspectRatioTag>(block);
  // The tag is added or removed only on a real change, so repeating the current state leaves the
  // registry untouched.
  if (locked && !present) registry.emplace<designblocks::FixedAspectRatioTag>(block);
  if (!locked && present) registry.remove<designblocks::FixedAspectRatioTag>(block);
  return {};
}

}  // namespace qor::operations
