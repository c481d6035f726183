// The facade's block appearance: visibility and clipping, opacity and blend
// mode, and placeholders.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <string>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORAppearanceApi : public QORFacadeBase<QORAppearanceApi> {
 public:
  // Visibility, clipping, transform lock and highlighting (qor_appearance.cpp).
  QORResult<void> setVisible(Block block, bool visible);
  QORResult<bool> isVisible(Block block);
  QORResult<void> setClipped(Block block, bool clipped);
  QORResult<bool> isClipped(Block block);
  QORResult<void> setTransformLocked(Block block, bool locked);
  QORResult<bool> isTransformLocked(Block block);
  QORResult<void> setHighlightingEnabled(Block block, bool enabled);
  QORResult<bool> isHighlightingEnabled(Block block);

  // ---- Opacity and blend mode (qor_appearance_opacity.cpp) ----
  // Opacity (finite, in [0, 1]; scope "layer/opacity") and blend mode (scope
  // "layer/blendMode", synchronised as "blend/mode"). The scene forms of the
  // support tests take the scene's entity service.
  QORResult<bool> supportsOpacity(Block block);
  QORResult<float> getOpacity(Block block);
  QORResult<void> setOpacity(Block block, float opacity);
  QORResult<bool> supportsBlendMode(Block block);
  QORResult<types::BlendMode> getBlendMode(Block block);
  QORResult<void> setBlendMode(Block block, types::BlendMode mode);

  // Placeholders (qor_appearance_placeholders.cpp).
  QORResult<void> setPlaceholderEnabled(Block block, bool enabled);
  QORResult<bool> isPlaceholderEnabled(Block block);
  QORResult<bool> supportsPlaceholderBehavior(Block block);
  QORResult<bool> isPlaceholderBehaviorEnabled(Block block);
  QORResult<void> setPlaceholderBehaviorEnabled(Block block, bool enabled);
  QORResult<bool> supportsPlaceholderControls(Block block);
  QORResult<void> setPlaceholderControlsOverlayEnabled(Block block, bool enabled);
  QORResult<bool> isPlaceholderControlsOverlayEnabled(Block block);
  QORResult<void> setPlaceholderControlsButtonEnabled(Block block, bool enabled);
  QORResult<bool> isPlaceholderControlsButtonEnabled(Block block);

 protected:
  QORAppearanceApi() = default;
  ~QORAppearanceApi() = default;
};

}  // namespace qor
