// A block's crop: whether it can be cropped, the five crop values and the
// uniform scale ratio, and the aspect-ratio lock. Each method converts its
// arguments and calls the engine's crop operation.
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_crop.h"

namespace qor {

using operations::CropValue;

QORResult<bool> QORCropApi::supportsCrop(Block block) {
  return operations::supportsCrop(servicesOf(facade()), toEntity(block));
}

QORResult<float> QORCropApi::getCropScaleX(Block block) {
  return operations::getCropValue(servicesOf(facade()), toEntity(block), CropValue::ScaleX);
}
QORResult<float> QORCropApi::getCropScaleY(Block block) {
  return operations::getCropValue(servicesOf(facade()), toEntity(block), CropValue::ScaleY);
}
QORResult<float> QORCropApi::getCropTranslationX(Block block) {
  return operations::getCropValue(servicesOf(facade()), toEntity(block), CropValue::TranslationX);
}
QORResult<float> QORCropApi::getCropTranslationY(Block block) {
  return operations::getCropValue(servicesOf(facade()), toEntity(block), CropValue::TranslationY);
}
QORResult<float> QORCropApi::getCropRotation(Block block) {
  return operations::getCropValue(servicesOf(facade()), toEntity(block), CropValue::Rotation);
}

QORResult<void> QORCropApi::setCropScaleX(Block block, float scaleX) {
  return operations::setCropValue(servicesOf(facade()), toEntity(block), CropValue::ScaleX, scaleX);
}
QORResult<void> QORCropApi::setCropScaleY(Block block, float scaleY) {
  return operations::setCropValue(servicesOf(facade()), toEntity(block), CropValue::ScaleY, scaleY);
}
QORResult<void> QORCropApi::setCropTranslationX(Block block, float translationX) {
  return operations::setCropValue(servicesOf(facade()), toEntity(block), CropValue::TranslationX, translationX);
}
QORResult<void> QORCropApi::setCropTranslationY(Block block, float translationY) {
  return operations::setCropValue(servicesOf(facade()), toEntity(block), CropValue::TranslationY, translationY);
}

QORResult<float> QORCropApi::getCropScaleRatio(Block block) {
  return operations::getCropScaleRatio(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCropApi::setCropScaleRatio(Block block, float ratio) {
  return operations::setCropScaleRatio(servicesOf(facade()), toEntity(block), ratio);
}

QORResult<void> QORCropApi::setCropRotation(Block block, float angle) {
  return operations::setCropRotation(servicesOf(facade()), toEntity(block), angle);
}

QORResult<bool> QORCropApi::isCropAspectRatioLocked(Block block) {
  return operations::isCropAspectRatioLocked(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCropApi::setCropAspectRatioLocked(Block block, bool locked) {
  return operations::setCropAspectRatioLocked(servicesOf(facade()), toEntity(block), locked);
}

}  // namespace qor
