/*
 * Makes the one-colour shaders, limiting channels to 0 to 1 whether the colour is fixed or comes
 * from a lookup.
 */
#include "engine/gfx/shaders/color.h"

#include <algorithm>

namespace qor::gfx {

namespace {
Color4f clamped(const Color4f& c) {
  // NaN needs its own test, since std::clamp would let it through.
  auto f = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  return {f(c.r), f(c.g), f(c.b), f(c.a)};
}
}  // namespace

// premul_ reads color_, which is declared first and so already clamped.
ColorShader::ColorShader(const Color4f& color) : Shader(Matrix()), color_(clamped(color)), premul_(color_.premul()) {}

std::shared_ptr<const ColorShader> ColorShader::make(const Color4f& color) {
  return std::shared_ptr<const ColorShader>(new ColorShader(color));
}

std::shared_ptr<const ColorLookupShader> ColorLookupShader::make(ColorLookup lookup) {
  return std::shared_ptr<const ColorLookupShader>(new ColorLookupShader(std::move(lookup)));
}

std::optional<Color4f> ColorLookupShader::asSolidColor() const { return clamped(lookup().color); }

}  // namespace qor::gfx
