// The facade's fills and effects: fills and solid colours, effects, blur,
// drop shadow and background colour.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

// The kinds of gradient fill; the engine API exchanges them by name.
enum class GradientType : std::uint8_t { Linear = 0, Radial = 1, Conical = 2 };

class QORFillsEffectsApi : public QORFacadeBase<QORFillsEffectsApi> {
 public:
  // Fills (qor_fills_effects_fill.cpp).
  QORResult<bool> supportsFill(Block block);
  QORResult<void> setFillEnabled(Block block, bool enabled);
  QORResult<bool> isFillEnabled(Block block);
  // A colour of its own, or a solid-colour fill block.
  QORResult<bool> hasFillColor(Block block);
  // setFillEnabled, then the flag goes to the blocks that sync "fill/enabled".
  QORResult<void> setFillColorEnabled(Block block, bool enabled);
  QORResult<void> setFillOverprint(Block block, bool overprint);
  QORResult<bool> getFillOverprint(Block block);
  QORResult<Block> getFill(Block block);
  QORResult<void> setFill(Block block, Block fill);
  QORResult<void> setNativePixelBuffer(Block block, void* buffer);
  // Solid colour fills in sRGB (qor_fills_effects_fill.cpp).
  QORResult<void> setFillSolidColor(Block block, float r, float g, float b, float a);
  QORResult<std::array<float, 4>> getFillSolidColor(Block block);

  // Effects (qor_fills_effects_effects.cpp).
  QORResult<Block> createEffect(const std::string& type);
  static QORResult<bool> supportsEffects(const entities::SceneEntitiesService& entities, Block block);
  QORResult<bool> supportsEffects(Block block);
  QORResult<std::vector<Block>> getEffects(Block block);
  QORResult<void> insertEffect(Block block, Block effect, std::uint32_t index);
  QORResult<void> appendEffect(Block block, Block effect);
  QORResult<void> removeEffect(Block block, std::uint32_t index);
  QORResult<bool> hasEffectEnabled(Block block);
  QORResult<void> setEffectEnabled(Block effect, bool enabled);
  QORResult<bool> isEffectEnabled(Block effect);

  // Blur (qor_fills_effects_blur.cpp).
  QORResult<Block> createBlur(const std::string& type);
  QORResult<bool> supportsBlur(Block block);
  QORResult<void> setBlur(Block block, Block blur);
  QORResult<Block> getBlur(Block block);
  QORResult<void> setBlurEnabled(Block block, bool enabled);
  QORResult<bool> isBlurEnabled(Block block);

  // Drop shadow (qor_fills_effects_drop_shadow.cpp): offsets finite, blur radii finite and
  // not negative; scope "appearance/shadow"; keys "dropShadow/...".
  QORResult<bool> supportsDropShadow(Block block);
  QORResult<bool> isDropShadowEnabled(Block block);
  QORResult<void> setDropShadowEnabled(Block block, bool enabled);
  QORResult<types::Color> getDropShadowColor(Block block);
  QORResult<void> setDropShadowColor(Block block, const types::Color& color);
  QORResult<std::array<float, 4>> getDropShadowColorRGBA(Block block);
  QORResult<void> setDropShadowColorRGBA(Block block, float r, float g, float b, float a);
  QORResult<float> getDropShadowOffsetX(Block block);
  QORResult<void> setDropShadowOffsetX(Block block, float offset);
  QORResult<float> getDropShadowOffsetY(Block block);
  QORResult<void> setDropShadowOffsetY(Block block, float offset);
  QORResult<float> getDropShadowBlurRadiusX(Block block);
  QORResult<void> setDropShadowBlurRadiusX(Block block, float radius);
  QORResult<float> getDropShadowBlurRadiusY(Block block);
  QORResult<void> setDropShadowBlurRadiusY(Block block, float radius);
  QORResult<bool> getDropShadowClip(Block block);
  QORResult<void> setDropShadowClip(Block block, bool clip);

  // Background colour flag and sRGB colour (qor_fills_effects_background_color.cpp; the
  // other members through api/fills_effects/qor_fills_effects_background_color.h). Flag and colour
  // check the scope "fill/change".
  QORResult<bool> supportsBackgroundColor(Block block);
  QORResult<bool> isBackgroundColorEnabled(Block block);
  QORResult<void> setBackgroundColorEnabled(Block block, bool enabled);
  QORResult<std::array<float, 4>> getBackgroundColorRGBA(Block block);
  QORResult<void> setBackgroundColorRGBA(Block block, float r, float g, float b, float a);

 protected:
  QORFillsEffectsApi() = default;
  ~QORFillsEffectsApi() = default;
};

}  // namespace qor
