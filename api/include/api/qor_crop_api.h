// The facade's crop and content fill of a block.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORCropApi : public QORFacadeBase<QORCropApi> {
 public:
  // ---- Crop and content fill (qor_crop.cpp, qor_crop_fitting.cpp, qor_crop_content_fill.cpp) ----
  // The crop places the fill's content in the frame: scales (negative
  // mirrors), rotation in radians, translation as a fraction of the frame.
  // A block without a Crop reads as scales 1, rotation 0, translation 0; the
  // setters create it. Setters check the block, the scope "layer/crop" and
  // that the value is finite, in that order; the scale and translation
  // setters switch a present content fill mode to Crop.
  QORResult<bool> supportsCrop(Block block);
  QORResult<float> getCropScaleX(Block block);
  QORResult<float> getCropScaleY(Block block);
  QORResult<float> getCropRotation(Block block);
  QORResult<float> getCropTranslationX(Block block);
  QORResult<float> getCropTranslationY(Block block);
  QORResult<float> getCropScaleRatio(Block block);
  QORResult<void> setCropScaleX(Block block, float scaleX);
  QORResult<void> setCropScaleY(Block block, float scaleY);
  QORResult<void> setCropTranslationX(Block block, float translationX);
  QORResult<void> setCropTranslationY(Block block, float translationY);
  QORResult<void> setCropScaleRatio(Block block, float ratio);
  QORResult<void> setCropRotation(Block block, float angle);
  // The crop's aspect-ratio lock ("BLOCK.NOT_VALID" for an invalid block).
  QORResult<bool> isCropAspectRatioLocked(Block block);
  QORResult<void> setCropAspectRatioLocked(Block block, bool locked);
  // Whole-crop changes (qor_crop_fitting.cpp): zoom so the content just
  // fills the frame (never below the minimum ratio), back to the covering
  // crop in Cover mode, and mirroring in place (no scope; asks for an undo
  // step).
  QORResult<void> adjustCropToFillFrame(Block block, float minScaleRatio);
  QORResult<void> resetCrop(Block block);
  QORResult<void> flipCropHorizontal(Block block);
  QORResult<void> flipCropVertical(Block block);
  // Content fill mode and alignments (qor_crop_content_fill.cpp). Setters check
  // the scope "layer/crop" and never add the component.
  QORResult<bool> supportsContentFillMode(Block block);
  QORResult<types::ContentFillMode> getContentFillMode(Block block);
  QORResult<void> setContentFillMode(Block block, types::ContentFillMode mode);
  QORResult<types::HorizontalContentFillAlignment> getContentFillHorizontalAlignment(Block block);
  QORResult<void> setContentFillHorizontalAlignment(Block block, types::HorizontalContentFillAlignment alignment);
  QORResult<types::VerticalContentFillAlignment> getContentFillVerticalAlignment(Block block);
  QORResult<void> setContentFillVerticalAlignment(Block block, types::VerticalContentFillAlignment alignment);

 protected:
  QORCropApi() = default;
  ~QORCropApi() = default;
};

}  // namespace qor
