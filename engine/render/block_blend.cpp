/*
 * Maps each block blend mode either to a built-in mode of the drawing layer or to one of its
 * custom blenders. The choice reaches beyond this switch: document pages have no operator for the
 * custom ones, so those blocks go onto the page as pictures.
 */
#include "engine/render/block_blend.h"

#include "engine/gfx/core/blender.h"

namespace qor::render {

std::shared_ptr<const gfx::Blender> blenderForMode(types::BlendMode mode) {
  using M = types::BlendMode;
  using G = gfx::BlendMode;
  using C = gfx::CustomBlendMode;
  // There is no default label, so a compiler that checks enum switches can report a newly added
  // mode that has no case here.
  switch (mode) {
    case M::PassThrough:
    case M::Normal: return nullptr;
    case M::Darken: return gfx::Blender::mode(G::Darken);
    case M::Multiply: return gfx::Blender::mode(G::Multiply);
    case M::ColorBurn: return gfx::Blender::mode(G::ColorBurn);
    case M::LinearBurn: return gfx::Blender::custom(C::LinearBurn);
    case M::DarkenColor: return gfx::Blender::custom(C::DarkenColor);
    case M::Lighten: return gfx::Blender::mode(G::Lighten);
    case M::Screen: return gfx::Blender::mode(G::Screen);
    case M::ColorDodge: return gfx::Blender::mode(G::ColorDodge);
    // Goes through a custom blender, unlike its neighbour ColorDodge, which has a built-in mode.
    case M::LinearDodge: return gfx::Blender::custom(C::LinearDodge);
    case M::LightenColor: return gfx::Blender::custom(C::LightenColor);
    case M::Overlay: return gfx::Blender::mode(G::Overlay);
    case M::SoftLight: return gfx::Blender::mode(G::SoftLight);
    case M::HardLight: return gfx::Blender::mode(G::HardLight);
    case M::VividLight: return gfx::Blender::custom(C::VividLight);
    case M::LinearLight: return gfx::Blender::custom(C::LinearLight);
    case M::PinLight: return gfx::Blender::custom(C::PinLight);
    case M::HardMix: return gfx::Blender::custom(C::HardMix);
    case M::Difference: return gfx::Blender::mode(G::Difference);
    case M::Exclusion: return gfx::Blender::mode(G::Exclusion);
    case M::Subtract: return gfx::Blender::custom(C::Subtract);
    case M::Divide: return gfx::Blender::custom(C::Divide);
    case M::Hue: return gfx::Blender::mode(G::Hue);
    case M::Saturation: return gfx::Blender::mode(G::Saturation);
    case M::Color: return gfx::Blender::mode(G::Color);
    case M::Luminosity: return gfx::Blender::mode(G::Luminosity);
  }
  // Reached by a value outside the listed modes, which then draws like Normal.
  return nullptr;
}

}  // namespace qor::render
