// Props components of the image effects and blurs. A newly emplaced
// component holds the defaults below, which are also the "default" limits
// its reflection publishes (effect_reflection.h).
//
// The base decides whether an effect counts as changing the alpha coverage
// of what it is applied to: components deriving from
// BaseAlphaAffectingProps do, those deriving directly from
// BaseDesignBlockProps keep it.
//
// Some fields are used only by the block's own shader or document form and
// are not reachable by key; they are marked below.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/types/color.h"

namespace qor::designblocks {

// --- Alpha-affecting effects ---------------------------------------------

// Square pixels of the given size, in output pixels. Documents store the
// two sizes under "horizontalPixelCount" and "verticalPixelCount".
struct Pixelize : BaseAlphaAffectingProps {
  std::int32_t horizontalPixelSize = 20;
  std::int32_t verticalPixelSize = 20;
  bool operator==(const Pixelize&) const = default;
};

// Pixels arranged in rings around the centre.
struct RadialPixel : BaseAlphaAffectingProps {
  float radius = 0.1f;
  float segments = 0.01f;
  bool operator==(const RadialPixel&) const = default;
};

// The strips of the cross-cut effect; the shader cuts and shifts them.
struct CrossCut : BaseAlphaAffectingProps {
  float slices = 5.0f;
  float offset = 0.07f;
  float speedV = 0.5f;
  float time = 1.0f;
  bool operator==(const CrossCut&) const = default;
};

struct Liquid : BaseAlphaAffectingProps {
  float amount = 0.06f;
  float scale = 0.62f;
  float speed = 0.08f;  // shader only, not reachable by key
  float time = 0.5f;
  bool operator==(const Liquid&) const = default;
};

struct Outliner : BaseAlphaAffectingProps {
  float amount = 0.5f;
  float passthrough = 0.5f;
  bool operator==(const Outliner&) const = default;
};

struct DotPattern : BaseAlphaAffectingProps {
  float dots = 30.0f;  // a whole number of dots, kept as float for the shader
  float size = 0.5f;
  float blur = 0.3f;
  bool operator==(const DotPattern&) const = default;
};

struct TvGlitch : BaseAlphaAffectingProps {
  float distortion = 3.0f;
  float distortion2 = 1.0f;
  float speed = 2.0f;
  float rollSpeed = 1.0f;
  float time = 0.5f;  // shader only, not reachable by key
  bool operator==(const TvGlitch&) const = default;
};

struct Linocut : BaseAlphaAffectingProps {
  float scale = 0.5f;
  bool operator==(const Linocut&) const = default;
};

struct Shifter : BaseAlphaAffectingProps {
  float amount = 0.05f;
  float angle = 0.3f;
  bool operator==(const Shifter&) const = default;
};

// Which side (0 to 3) is mirrored is the shader's matter.
struct Mirror : BaseAlphaAffectingProps {
  std::int32_t side = 1;
  bool operator==(const Mirror&) const = default;
};

struct Glow : BaseAlphaAffectingProps {
  float size = 4.0f;
  float amount = 0.5f;
  float darkness = 0.3f;
  bool operator==(const Glow&) const = default;
};

// --- Alpha-preserving effects --------------------------------------------

struct Posterize : BaseDesignBlockProps {
  float levels = 3.0f;  // a whole number of levels, kept as float for the shader
  bool operator==(const Posterize&) const = default;
};

// `angle` runs from 0 to 1 (a fraction of a turn).
struct HalfTone : BaseDesignBlockProps {
  float angle = 0.0f;
  float scale = 0.5f;
  bool operator==(const HalfTone&) const = default;
};

struct Vignette : BaseDesignBlockProps {
  float offset = 1.0f;
  float darkness = 1.0f;
  bool operator==(const Vignette&) const = default;
};

// --- Blurs -----------------------------------------------------------------
// Points and centres are fractions (0 to 1) of the drawn width and height;
// radii, band widths and `blurRadius` are lengths.

struct UniformBlur : BaseAlphaAffectingProps {
  float intensity = 0.5f;
  bool operator==(const UniformBlur&) const = default;
};

// Blurs along the gradient from the first point to the second.
struct LinearBlur : BaseAlphaAffectingProps {
  float blurRadius = 30.0f;
  float x1 = 0.0f;
  float y1 = 0.5f;
  float x2 = 1.0f;
  float y2 = 0.5f;
  bool operator==(const LinearBlur&) const = default;
};

// Keeps a band of width `size` along the line through the two points sharp,
// with a transition of `gradientSize` on each side.
struct MirroredBlur : BaseAlphaAffectingProps {
  float blurRadius = 30.0f;
  float gradientSize = 50.0f;
  float size = 75.0f;
  float x1 = 0.0f;
  float y1 = 0.5f;
  float x2 = 1.0f;
  float y2 = 0.5f;
  bool operator==(const MirroredBlur&) const = default;
};

// Keeps a circle of `radius` around (x, y) sharp, with a transition ring of
// `gradientRadius` around it.
struct RadialBlur : BaseAlphaAffectingProps {
  float blurRadius = 30.0f;
  float gradientRadius = 50.0f;
  float radius = 75.0f;
  float x = 0.5f;
  float y = 0.5f;
  bool operator==(const RadialBlur&) const = default;
};

// --- Tilt-shift, extrude blur, sharpie and recolour ------------------------

struct TiltShift : BaseAlphaAffectingProps {
  float amount = 0.016f;
  float position = 0.4f;
  bool operator==(const TiltShift&) const = default;
};

// An effect despite its name: its block is keyed under "effect".
struct ExtrudeBlur : BaseAlphaAffectingProps {
  float amount = 0.2f;
  float time = 0.5f;  // shader only, not reachable by key
  bool operator==(const ExtrudeBlur&) const = default;
};

// No settings.
struct Sharpie : BaseDesignBlockProps {
  bool operator==(const Sharpie&) const = default;
};

// Replaces colours near `fromColor` with `toColor`.
struct Recolor : BaseAlphaAffectingProps {
  types::Color fromColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  types::Color toColor = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
  float colorMatch = 0.4f;
  float brightnessMatch = 1.0f;
  float smoothness = 0.08f;
  bool operator==(const Recolor&) const = default;
};

// --- Colour keying and colour mapping --------------------------------------

// Keys out colours near `fromColor`.
struct GreenScreen : BaseAlphaAffectingProps {
  types::Color fromColor = types::makeSRGBColor(0.0f, 1.0f, 0.0f, 1.0f);
  float colorMatch = 0.4f;
  float smoothness = 0.08f;
  float spill = 0.0f;
  bool operator==(const GreenScreen&) const = default;
};

// A mask colour, the colours that multiply the masked and the other pixels,
// and the switches from multiplying to replacing: x for the masked pixels,
// y for the others (a value above 0.5 replaces). None of its fields is
// reachable by key.
struct MaskColor : BaseAlphaAffectingProps {
  types::Color maskColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  types::Color maskMultiplier = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  types::Color notMaskMultiplier = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  glm::vec2 replaceInsteadMultiply{0.0f, 0.0f};
  bool operator==(const MaskColor&) const = default;
};

// The light and the dark colour of a duotone and a signed intensity.
struct DuoToneFilter : BaseDesignBlockProps {
  // The identifier of the asset a legacy duotone was chosen from; its
  // colours are looked up from it. Not reachable by key.
  std::string legacyAssetReference;
  float intensity = 0.0f;
  types::Color lightColor;
  types::Color darkColor;
  bool operator==(const DuoToneFilter&) const = default;
};

// A colour lookup table given as an image of tiles, across and down.
struct LUTFilter : BaseDesignBlockProps {
  std::string filterId;
  std::string lutFileURI;
  float intensity = 1.0f;
  std::int32_t horizontalTileCount = 5;
  std::int32_t verticalTileCount = 5;
  bool operator==(const LUTFilter&) const = default;
};

// --- Adjustments -------------------------------------------------------------

// The sliders of the adjustments effect, each from -1 to 1; all zero leaves
// the image as it is.
struct Adjustments : BaseDesignBlockProps {
  float brightness = 0.0f;
  float saturation = 0.0f;
  float exposure = 0.0f;
  float contrast = 0.0f;
  float gamma = 0.0f;
  float shadows = 0.0f;
  float highlights = 0.0f;
  float whites = 0.0f;
  float blacks = 0.0f;
  float clarity = 0.0f;
  float temperature = 0.0f;
  float sharpness = 0.0f;
  bool operator==(const Adjustments&) const = default;
};

// Hue, saturation and perceived brightness per colour range, each from -1 to
// 1. Held and edited only: drawing does not use them. In the brightness
// group yellow comes before orange.
struct HSPSelectiveAdjustments : BaseDesignBlockProps {
  float hueRed = 0.0f;
  float hueOrange = 0.0f;
  float hueYellow = 0.0f;
  float hueGreen = 0.0f;
  float hueAqua = 0.0f;
  float hueBlue = 0.0f;
  float huePurple = 0.0f;
  float hueMagenta = 0.0f;
  float saturationRed = 0.0f;
  float saturationOrange = 0.0f;
  float saturationYellow = 0.0f;
  float saturationGreen = 0.0f;
  float saturationAqua = 0.0f;
  float saturationBlue = 0.0f;
  float saturationPurple = 0.0f;
  float saturationMagenta = 0.0f;
  float perceivedBrightnessRed = 0.0f;
  float perceivedBrightnessYellow = 0.0f;
  float perceivedBrightnessOrange = 0.0f;
  float perceivedBrightnessGreen = 0.0f;
  float perceivedBrightnessAqua = 0.0f;
  float perceivedBrightnessBlue = 0.0f;
  float perceivedBrightnessPurple = 0.0f;
  float perceivedBrightnessMagenta = 0.0f;
  bool operator==(const HSPSelectiveAdjustments&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::Adjustments>;
extern template class qor::ecs::Storage<qor::designblocks::DuoToneFilter>;
extern template class qor::ecs::Storage<qor::designblocks::MaskColor>;
extern template class qor::ecs::Storage<qor::designblocks::LUTFilter>;
extern template class qor::ecs::Storage<qor::designblocks::CrossCut>;
extern template class qor::ecs::Storage<qor::designblocks::Pixelize>;
extern template class qor::ecs::Storage<qor::designblocks::UniformBlur>;
extern template class qor::ecs::Storage<qor::designblocks::Posterize>;
extern template class qor::ecs::Storage<qor::designblocks::HSPSelectiveAdjustments>;
extern template class qor::ecs::Storage<qor::designblocks::Mirror>;
extern template class qor::ecs::Storage<qor::designblocks::Liquid>;
extern template class qor::ecs::Storage<qor::designblocks::MirroredBlur>;
extern template class qor::ecs::Storage<qor::designblocks::LinearBlur>;
extern template class qor::ecs::Storage<qor::designblocks::RadialBlur>;
extern template class qor::ecs::Storage<qor::designblocks::DotPattern>;
