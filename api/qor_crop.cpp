// A block's crop: whether it can be cropped, the five crop values and the
// uniform scale ratio, and the aspect-ratio lock. Each method converts its
// arguments and calls the engine's crop operation.
#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_crop.h"

namespace qor {

using operations::CropValue;

// Reads and writes the placement of a block's content inside its frame. The single values share
// one engine getter and one setter, and a CropValue picks which of them is meant; the scale ratio,
// the rotation setter and the aspect-ratio lock have engine operations of their own. No crop state
// is kept here, so each call works on what the engine holds at that moment.
QORResult<bool> QOR::supportsCrop(Block block) { return operations::supportsCrop(getServices(), toEntity(block)); }

QORResult<float> QOR::getCropScaleX(Block block) {
  // The CropValue is all that sets these five getters apart, so a wrong one would compile and
  // return another crop value, for example the Y scale for X.
  return operations::getCropValue(getServices(), toEntity(block), CropValue::ScaleX);
}
QORResult<float> QOR::getCropScaleY(Block block) {
  return operations::getCropValue(getServices(), toEntity(block), CropValue::ScaleY);
}
QORResult<float> QOR::getCropTranslationX(Block block) {
  return operations::getCropValue(getServices(), toEntity(block), CropValue::TranslationX);
}
QORResult<float> QOR::getCropTranslationY(Block block) {
  return operations::getCropValue(getServices(), toEntity(block), CropValue::TranslationY);
}
QORResult<float> QOR::getCropRotation(Block block) {
  return operations::getCropValue(getServices(), toEntity(block), CropValue::Rotation);
}

QORResult<void> QOR::setCropScaleX(Block block, float scaleX) {
  // Hands over the X scale alone; whether the Y scale follows is up to the engine operation, not
  // to this method.
  return operations::setCropValue(getServices(), toEntity(block), CropValue::ScaleX, scaleX);
}
QORResult<void> QOR::setCropScaleY(Block block, float scaleY) {
  return operations::setCropValue(getServices(), toEntity(block), CropValue::ScaleY, scaleY);
}
QORResult<void> QOR::setCropTranslationX(Block block, float translationX) {
  return operations::setCropValue(getServices(), toEntity(block), CropValue::TranslationX, translationX);
}
QORResult<void> QOR::setCropTranslationY(Block block, float translationY) {
  return operations::setCropValue(getServices(), toEntity(block), CropValue::TranslationY, translationY);
}

QORResult<float> QOR::getCropScaleRatio(Block block) {
  return operations::getCropScaleRatio(getServices(), toEntity(block));
}

QORResult<void> QOR::setCropScaleRatio(Block block, float ratio) {
  return operations::setCropScaleRatio(getServices(), toEntity(block), ratio);
}

QORResult<void> QOR::setCropRotation(Block block, float angle) {
  // Rotation is read through getCropValue with CropValue::Rotation but written through its own
  // operation, so it must not be folded into the setCropValue pattern of the scales and
  // translations.
  return operations::setCropRotation(getServices(), toEntity(block), angle);
}

QORResult<bool> QOR::isCropAspectRatioLocked(Block block) {
  return operations::isCropAspectRatioLocked(getServices(), toEntity(block));
}

QORResult<void> QOR::setCropAspectRatioLocked(Block block, bool locked) {
  return operations::setCropAspectRatioLocked(getServices(), toEntity(block), locked);
}

}  // namespace qor
