// Shaders of one colour: a plain colour, and a colour that a spot-colour
// lookup yields when drawing needs it.
#pragma once

#include <memory>

#include "engine/gfx/shaders/shader.h"
#include "engine/gfx/core/spot_color_info.h"

namespace qor::gfx {

class ColorShader final : public Shader {
 public:
  // `color` unpremultiplied; channels are clamped to [0, 1].
  static std::shared_ptr<const ColorShader> make(const Color4f& color);
  std::optional<Color4f> asSolidColor() const override { return color_; }
  bool isOpaque() const override { return color_.a >= 1.0f; }

 private:
  explicit ColorShader(const Color4f& color);
  Color4f evaluate(glm::vec2) const override { return premul_; }
  Color4f color_;
  Color4f premul_;
};

class ColorLookupShader final : public Shader {
 public:
  static std::shared_ptr<const ColorLookupShader> make(ColorLookup lookup);
  // The lookup's fallback colour, asked for on every call.
  std::optional<Color4f> asSolidColor() const override;
  // The record for document backends.
  SpotColorInfo lookup() const { return lookup_ ? lookup_() : SpotColorInfo{}; }

 private:
  explicit ColorLookupShader(ColorLookup lookup) : Shader(Matrix()), lookup_(std::move(lookup)) {}
  Color4f evaluate(glm::vec2) const override { return asSolidColor()->premul(); }
  ColorLookup lookup_;
};

}  // namespace qor::gfx
