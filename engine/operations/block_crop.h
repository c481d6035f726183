// A block's crop through the editing operations: whether it can be cropped,
// the crop values and the uniform scale ratio, the rotation, the aspect
// lock, and changes of the crop as a whole (fitting the content to the
// frame, returning to the covering crop, mirroring the content in place).
// Every operation starts with the block check of supportsCrop; a known block
// that is not croppable is served like any other (a write creates its Crop),
// but the writes refuse a render block (a fill, shape, effect, blur or
// animation), whose document keeps no crop.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/up_to_date.h"
#include "engine/operations/axis.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::operations {

// The block check of every write: supportsCrop's error for an unknown block,
// "EDITOR.CROP_ELEMENT_NOT_CROPPABLE" naming `operation` for a render block.
std::optional<Error> checkCropWritable(core::ServiceRegistry& services, ecs::Entity block, const char* operation);

// The crop numbers that are read and written one by one.
enum class CropValue : unsigned char { ScaleX, ScaleY, TranslationX, TranslationY, Rotation };

// False for render blocks; true for a croppable block or one with a Crop.
Result<bool> supportsCrop(core::ServiceRegistry& services, ecs::Entity block);

// The crop number (1 for scales, 0 otherwise without a crop); a Cover or
// Contain crop other than the rotation is made current first.
Result<float> getCropValue(core::ServiceRegistry& services, ecs::Entity block, CropValue value);
// Writes a scale or translation: the block check, the "layer/crop" scope, a
// finite value; the block's content fill mode becomes Crop. The rotation
// goes through setCropRotation.
Result<void> setCropValue(core::ServiceRegistry& services, ecs::Entity block, CropValue value, float number);
// Turns the content about the frame's centre to the angle (radians); a page
// turned by a quarter turn swaps its width and height when the setting
// "page/flipDimensionsOn90DegreeCropRotation" says so.
Result<void> setCropRotation(core::ServiceRegistry& services, ecs::Entity block, float angle);

Result<float> getCropScaleRatio(core::ServiceRegistry& services, ecs::Entity block);
Result<void> setCropScaleRatio(core::ServiceRegistry& services, ecs::Entity block, float ratio);

// The aspect lock: "BLOCK.NOT_VALID" for an unknown block; the write needs
// the "layer/crop" scope.
Result<bool> isCropAspectRatioLocked(core::ServiceRegistry& services, ecs::Entity block);
Result<void> setCropAspectRatioLocked(core::ServiceRegistry& services, ecs::Entity block, bool locked);

// Scales the content to cover the frame, not below `minScaleRatio` of its
// uniform scale; needs the "layer/crop" scope and a laid-out frame.
Result<void> adjustCropToFillFrame(core::ServiceRegistry& services, ecs::Entity block, float minScaleRatio);
// Back to the covering crop; needs the "layer/crop" scope.
Result<void> resetCrop(core::ServiceRegistry& services, ecs::Entity block);
// Mirrors the content along the axis in place (X: horizontally) and asks
// for a history step.
Result<void> flipCrop(core::ServiceRegistry& services, ecs::Entity block, Axis axis);

// Brings the scene up to date and fits the block's content to its laid-out
// frame in `mode` (editor::applyContentFillMode), keeping the crop's flip
// and rotation when asked. No checks: the callers have made them. The
// witness of the pass: the crop changes no frame.
Result<entities::UpToDate> fitContentFill(core::ServiceRegistry& services, ecs::Entity block,
                                          types::ContentFillMode mode, bool keepFlip, bool keepRotation);

}  // namespace qor::operations
