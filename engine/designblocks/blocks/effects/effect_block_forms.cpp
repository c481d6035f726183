// The per-type parts of the effect blocks: shader names, document forms
// (keys in document order, versions) and uniform writes.
#include <array>
#include <bit>
#include <type_traits>

#include "engine/designblocks/blocks/effects/effect_blocks.h"
#include "engine/designblocks/blocks/effects/effect_maths.h"
#include "engine/gfx/effects/runtime_effect.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/color_conversion.h"
#include "engine/types/float_fields.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;
using gfx::RuntimeShaderBuilder;

namespace {

// The span only views the braced list, whose storage ends with the calling statement, so nothing
// may hold on to it after the call. The number of values has to fit the uniform: two for a size,
// three for an RGB colour.
void setFloats(RuntimeShaderBuilder& b, const char* name, std::initializer_list<float> values) {
  b.setUniform(name, std::span<const float>(values.begin(), values.size()));
}
void setSize(RuntimeShaderBuilder& b, glm::vec2 size) { setFloats(b, "imageSize", {size.x, size.y}); }

// Here the values live in an array of the caller, often a temporary, and the same rule applies:
// the span is good for the duration of the call.
void setFloat4(RuntimeShaderBuilder& b, const char* name, const std::array<float, 4>& values) {
  b.setUniform(name, std::span<const float>(values));
}

// A mask colour as four floats: sRGB and CMYK components as stored (the
// tint is not applied); a spot colour as its RGB approximation with alpha
// 1, magenta (1, 0, 1, 1) when its name has none.
std::array<float, 4> maskColorFloats(const types::Color& c, const EffectSpotColorLookup& spots) {
  // Anything but a spot colour leaves here unconverted, so a CMYK colour fills the four floats
  // with its own components and not with red, green, blue and alpha.
  if (c.colorSpace != types::ColorSpace::SpotColor) {
    return {c.components.x, c.components.y, c.components.z, c.components.w};
  }
  // The lookup itself may be empty and is tested before it is called. No lookup, an unknown name
  // and a known name without an RGB value all end in the magenta below.
  const auto look = spots ? spots(c.spotColorName) : std::nullopt;
  if (look && look->rgb) return {look->rgb->r, look->rgb->g, look->rgb->b, 1.0f};
  return {1.0f, 0.0f, 1.0f, 1.0f};
}

// Red, green, blue and alpha of the colour resolved to sRGB.
std::array<float, 4> rgbaOf(const types::Color& c, const EffectSpotColorLookup& spots) {
  // Unlike maskColorFloats, this converts every colour space to RGB first, so the four floats
  // always mean the same to the shader.
  const types::Color rgb = types::convertToRGBColor(c, spots);
  return {rgb.components.x, rgb.components.y, rgb.components.z, rgb.components.w};
}

// The document key doubles as the uniform name. A field added to such a key list is therefore
// saved, loaded and sent to the shader at once, and the shader needs a uniform of exactly that
// name.
template <typename P, std::size_t N>
void floatUniforms(RuntimeShaderBuilder& b, const P& props, const FloatField<P> (&keys)[N]) {
  for (const auto& k : keys) b.setUniform(k.key, props.*k.member);
}

}  // namespace

// Effects whose props are floats that share their keys with the uniforms;
// `size` says whether "imageSize" is written first, `mip` whether the
// image is sampled without mipmaps.
#define QOR_FLOAT_EFFECT(Props, shader, size, mip, ...)                                                       \
  namespace {                                                                                                  \
  const FloatField<Props> k##Props##Keys[] = {__VA_ARGS__};                                                    \
  }                                                                                                            \
  template <>                                                                                                  \
  const char* EffectTraits<Props>::shaderName() { return shader; }                                             \
  template <>                                                                                                  \
  int EffectTraits<Props>::version() { return 2; }                                                             \
  template <>                                                                                                  \
  void EffectTraits<Props>::write(Out& archive, const Props& props) { writeFloatFields(archive, props, k##Props##Keys); } \
  template <>                                                                                                  \
  void EffectTraits<Props>::read(In& archive, Props& props, std::int16_t) { readFloatFields(archive, props, k##Props##Keys); } \
  template <>                                                                                                  \
  void EffectTraits<Props>::uniforms(RuntimeShaderBuilder& b, const Props& props, glm::vec2 imageSize,       \
                                    const EffectSpotColorLookup&) {                                           \
    if (size) setSize(b, imageSize);                                                                           \
    floatUniforms(b, props, k##Props##Keys);                                                                   \
  }                                                                                                            \
  template <>                                                                                                  \
  bool EffectTraits<Props>::nonMipmapped() { return mip; }

// Each use defines a key list and the six EffectTraits members for one type. The two flags are
// independent: Outliner gets the image size but no request for sampling without mipmaps, and
// Posterize gets neither. The commas inside the braces split the fields into many macro arguments,
// which __VA_ARGS__ joins again. All these types share version 2, and their read ignores the
// version it is given, so a changed layout for one of them needs its own specialisation.
QOR_FLOAT_EFFECT(RadialPixel, "radial_pixel", true, true, {"radius", &RadialPixel::radius},
                 {"segments", &RadialPixel::segments})
QOR_FLOAT_EFFECT(Liquid, "liquid", true, true, {"amount", &Liquid::amount}, {"scale", &Liquid::scale},
                 {"speed", &Liquid::speed}, {"time", &Liquid::time})
QOR_FLOAT_EFFECT(Outliner, "outliner", true, false, {"amount", &Outliner::amount},
                 {"passthrough", &Outliner::passthrough})
QOR_FLOAT_EFFECT(DotPattern, "dot_pattern", true, true, {"dots", &DotPattern::dots}, {"size", &DotPattern::size},
                 {"blur", &DotPattern::blur})
QOR_FLOAT_EFFECT(Posterize, "posterize", false, false, {"levels", &Posterize::levels})
QOR_FLOAT_EFFECT(TvGlitch, "tv_glitch", true, false, {"distortion", &TvGlitch::distortion},
                 {"distortion2", &TvGlitch::distortion2}, {"speed", &TvGlitch::speed},
                 {"rollSpeed", &TvGlitch::rollSpeed}, {"time", &TvGlitch::time})
QOR_FLOAT_EFFECT(HalfTone, "half_tone", false, false, {"angle", &HalfTone::angle}, {"scale", &HalfTone::scale})
QOR_FLOAT_EFFECT(Linocut, "linocut", true, false, {"scale", &Linocut::scale})
QOR_FLOAT_EFFECT(Shifter, "shifter", true, true, {"amount", &Shifter::amount}, {"angle", &Shifter::angle})
QOR_FLOAT_EFFECT(Glow, "glow", false, false, {"size", &Glow::size}, {"amount", &Glow::amount},
                 {"darkness", &Glow::darkness})
QOR_FLOAT_EFFECT(Vignette, "vignette", true, false, {"offset", &Vignette::offset}, {"darkness", &Vignette::darkness})
QOR_FLOAT_EFFECT(TiltShift, "tiltshift", true, true, {"amount", &TiltShift::amount},
                 {"position", &TiltShift::position})
QOR_FLOAT_EFFECT(ExtrudeBlur, "extrude_blur", true, false, {"amount", &ExtrudeBlur::amount},
                 {"time", &ExtrudeBlur::time})

#undef QOR_FLOAT_EFFECT

// --- pixelize: integer counts under their own keys ---------------------------
template <> const char* EffectTraits<Pixelize>::shaderName() { return "pixelize"; }
template <> int EffectTraits<Pixelize>::version() { return 2; }
// The keys say count where the fields say size. The number is the same in both, and the shader
// also takes it as a count.
template <> void EffectTraits<Pixelize>::write(Out& archive, const Pixelize& p) {
  writeInt(archive, "horizontalPixelCount", p.horizontalPixelSize);
  writeInt(archive, "verticalPixelCount", p.verticalPixelSize);
}
template <> void EffectTraits<Pixelize>::read(In& archive, Pixelize& p, std::int16_t) {
  // Each value is assigned as soon as it is read, so when the second read throws, the first field
  // already holds its new value.
  p.horizontalPixelSize = readInt(archive, "horizontalPixelCount");
  p.verticalPixelSize = readInt(archive, "verticalPixelCount");
}
template <> void EffectTraits<Pixelize>::uniforms(RuntimeShaderBuilder& b, const Pixelize& p, glm::vec2 size,
                                            const EffectSpotColorLookup&) {
  setSize(b, size);
  // The two integers become one two-part uniform with a name of its own, which is why this type
  // cannot use the shared float macro.
  setFloats(b, "pixelCount", {static_cast<float>(p.horizontalPixelSize), static_cast<float>(p.verticalPixelSize)});
}
template <> bool EffectTraits<Pixelize>::nonMipmapped() { return true; }

// --- mirror: an integer side, a float uniform -------------------------------
template <> const char* EffectTraits<Mirror>::shaderName() { return "mirror"; }
template <> int EffectTraits<Mirror>::version() { return 2; }
template <> void EffectTraits<Mirror>::write(Out& archive, const Mirror& p) { writeInt(archive, "side", p.side); }
template <> void EffectTraits<Mirror>::read(In& archive, Mirror& p, std::int16_t) { p.side = readInt(archive, "side"); }
template <> void EffectTraits<Mirror>::uniforms(RuntimeShaderBuilder& b, const Mirror& p, glm::vec2 size,
                                            const EffectSpotColorLookup&) {
  setSize(b, size);
  // A conversion by value: side 2 arrives as 2.0. The tile counts of the LUT filter are handed
  // over differently, bit for bit.
  b.setUniform("side", static_cast<float>(p.side));
}
template <> bool EffectTraits<Mirror>::nonMipmapped() { return true; }

// --- sharpie: no props -------------------------------------------------------
template <> const char* EffectTraits<Sharpie>::shaderName() { return "sharpie"; }
template <> int EffectTraits<Sharpie>::version() { return 2; }
// Nothing to store, but the function must exist, as must the empty read and uniforms below,
// because the code shared by the effects calls these members for every props type.
template <> void EffectTraits<Sharpie>::write(Out&, const Sharpie&) {}
template <> void EffectTraits<Sharpie>::read(In&, Sharpie&, std::int16_t) {}
template <> void EffectTraits<Sharpie>::uniforms(RuntimeShaderBuilder&, const Sharpie&, glm::vec2,
                                                 const EffectSpotColorLookup&) {}
template <> bool EffectTraits<Sharpie>::nonMipmapped() { return false; }

// --- recolor and green screen: the recolor shader ---------------------------
template <> const char* EffectTraits<Recolor>::shaderName() { return "recolor"; }
template <> int EffectTraits<Recolor>::version() { return 2; }
// The two colours are nested objects, the rest plain floats. The order here is the order of the
// keys in the document, and read follows it.
template <> void EffectTraits<Recolor>::write(Out& archive, const Recolor& p) {
  writeObject(archive, "fromColor", p.fromColor);
  writeObject(archive, "toColor", p.toColor);
  writeFloat(archive, "colorMatch", p.colorMatch);
  writeFloat(archive, "brightnessMatch", p.brightnessMatch);
  writeFloat(archive, "smoothness", p.smoothness);
}
template <> void EffectTraits<Recolor>::read(In& archive, Recolor& p, std::int16_t) {
  readObject(archive, "fromColor", p.fromColor);
  readObject(archive, "toColor", p.toColor);
  p.colorMatch = readFloat(archive, "colorMatch");
  p.brightnessMatch = readFloat(archive, "brightnessMatch");
  p.smoothness = readFloat(archive, "smoothness");
}
template <> void EffectTraits<Recolor>::uniforms(RuntimeShaderBuilder& b, const Recolor& p, glm::vec2,
                                            const EffectSpotColorLookup& spots) {
  const auto from = rgbaOf(p.fromColor, spots);
  // The alpha of the source colour is dropped: it takes no part in finding the pixels to replace.
  // The target colour below keeps its alpha.
  setFloats(b, "fromRgb", {from[0], from[1], from[2]});
  setFloat4(b, "toRgba", rgbaOf(p.toColor, spots));
  b.setUniform("colorMatch", p.colorMatch);
  b.setUniform("brightnessMatch", p.brightnessMatch);
  b.setUniform("smoothness", p.smoothness);
  // The shader is shared with the green screen and has a spill uniform, for which Recolor has no
  // prop. The constant fills it.
  b.setUniform("spill", 0.0f);
}
template <> bool EffectTraits<Recolor>::nonMipmapped() { return false; }

// The same shader name as Recolor, so a change to that shader or its uniforms affects both
// effects, and both uniforms functions have to be kept in step.
template <> const char* EffectTraits<GreenScreen>::shaderName() { return "recolor"; }
template <> int EffectTraits<GreenScreen>::version() { return 2; }
template <> void EffectTraits<GreenScreen>::write(Out& archive, const GreenScreen& p) {
  writeObject(archive, "fromColor", p.fromColor);
  writeFloat(archive, "colorMatch", p.colorMatch);
  writeFloat(archive, "smoothness", p.smoothness);
  writeFloat(archive, "spill", p.spill);
}
template <> void EffectTraits<GreenScreen>::read(In& archive, GreenScreen& p, std::int16_t) {
  readObject(archive, "fromColor", p.fromColor);
  p.colorMatch = readFloat(archive, "colorMatch");
  p.smoothness = readFloat(archive, "smoothness");
  p.spill = readFloat(archive, "spill");
}
template <> void EffectTraits<GreenScreen>::uniforms(RuntimeShaderBuilder& b, const GreenScreen& p, glm::vec2,
                                            const EffectSpotColorLookup& spots) {
  const auto from = rgbaOf(p.fromColor, spots);
  setFloats(b, "fromRgb", {from[0], from[1], from[2]});
  // The target is fixed to transparent black, which turns the recolouring of matched pixels into
  // keying them out.
  setFloats(b, "toRgba", {0.0f, 0.0f, 0.0f, 0.0f});
  b.setUniform("colorMatch", p.colorMatch);
  // There is no brightnessMatch prop on this type, so the shared shader gets a constant in its
  // place.
  b.setUniform("brightnessMatch", 1.0f);
  b.setUniform("smoothness", p.smoothness);
  b.setUniform("spill", p.spill);
}
template <> bool EffectTraits<GreenScreen>::nonMipmapped() { return false; }

// --- mask colour: three colours and the two replace switches -------------------
template <> const char* EffectTraits<MaskColor>::shaderName() { return "mask_color"; }
template <> int EffectTraits<MaskColor>::version() { return 2; }
template <> void EffectTraits<MaskColor>::write(Out& archive, const MaskColor& p) {
  writeObject(archive, "maskColor", p.maskColor);
  writeObject(archive, "maskMultiplier", p.maskMultiplier);
  writeObject(archive, "notMaskMultiplier", p.notMaskMultiplier);
  // The pair of switches is a node of its own with its own version 1, separate from the effect's
  // version 2 outside it.
  writeNode(archive, "replaceInsteadMultiply", [&] {
    writeVersion(archive, 1);
    writeFloat(archive, "x", p.replaceInsteadMultiply.x);
    writeFloat(archive, "y", p.replaceInsteadMultiply.y);
  });
}
template <> void EffectTraits<MaskColor>::read(In& archive, MaskColor& p, std::int16_t) {
  readObject(archive, "maskColor", p.maskColor);
  readObject(archive, "maskMultiplier", p.maskMultiplier);
  readObject(archive, "notMaskMultiplier", p.notMaskMultiplier);
  // The lambda runs inside the nested node, so "x" and "y" are looked up there and not at the
  // effect's level. The inner version is read but does not change what follows.
  readNode(archive, "replaceInsteadMultiply", [&] {
    readVersion(archive);
    p.replaceInsteadMultiply.x = readFloat(archive, "x");
    p.replaceInsteadMultiply.y = readFloat(archive, "y");
  });
}
template <> void EffectTraits<MaskColor>::uniforms(RuntimeShaderBuilder& b, const MaskColor& p, glm::vec2,
                                            const EffectSpotColorLookup& spots) {
  // The three colours use maskColorFloats and not rgbaOf, so CMYK components arrive unconverted,
  // and a spot colour without an RGB value shows up as magenta.
  setFloat4(b, "maskColor", maskColorFloats(p.maskColor, spots));
  setFloat4(b, "maskMultiplier", maskColorFloats(p.maskMultiplier, spots));
  setFloat4(b, "notMaskMultiplier", maskColorFloats(p.notMaskMultiplier, spots));
  // The switches are stored and sent as two floats, x and y, with no conversion to a boolean.
  setFloats(b, "replaceInsteadMultiply", {p.replaceInsteadMultiply.x, p.replaceInsteadMultiply.y});
}
template <> bool EffectTraits<MaskColor>::nonMipmapped() { return false; }

// --- duotone -----------------------------------------------------------------
template <> const char* EffectTraits<DuoToneFilter>::shaderName() { return "duotone_filter"; }
template <> int EffectTraits<DuoToneFilter>::version() { return 2; }
template <> void EffectTraits<DuoToneFilter>::write(Out& archive, const DuoToneFilter& p) {
  // The old asset text has no part in drawing. It is still read and written, so that loading and
  // saving a document keeps it.
  writeString(archive, "uri", p.legacyAssetReference);
  writeFloat(archive, "intensity", p.intensity);
  writeObject(archive, "lightColor", p.lightColor);
  writeObject(archive, "darkColor", p.darkColor);
}
template <> void EffectTraits<DuoToneFilter>::read(In& archive, DuoToneFilter& p, std::int16_t) {
  p.legacyAssetReference = readString(archive, "uri");
  p.intensity = readFloat(archive, "intensity");
  readObject(archive, "lightColor", p.lightColor);
  readObject(archive, "darkColor", p.darkColor);
}
template <> void EffectTraits<DuoToneFilter>::uniforms(RuntimeShaderBuilder& b, const DuoToneFilter& p, glm::vec2,
                                            const EffectSpotColorLookup& spots) {
  // Spot colours are resolved by a function of their own here, neither rgbaOf nor maskColorFloats,
  // so a change to those two does not reach this effect.
  setFloat4(b, "lightColor", types::resolveSpotColorComponents(p.lightColor, spots));
  setFloat4(b, "darkColor", types::resolveSpotColorComponents(p.darkColor, spots));
  // The value goes through as stored and may be negative, as the limits registered for it run from
  // -1 to 1.
  b.setUniform("intensity", p.intensity);
}
template <> bool EffectTraits<DuoToneFilter>::nonMipmapped() { return false; }

// --- LUT: the table image is bound by the caller ------------------------------
template <> const char* EffectTraits<LUTFilter>::shaderName() { return "lut_filter"; }
// One higher than the other effects here. It goes together with the version test in read:
// "filterId" is expected from version 3 on.
template <> int EffectTraits<LUTFilter>::version() { return 3; }
template <> void EffectTraits<LUTFilter>::write(Out& archive, const LUTFilter& p) {
  writeString(archive, "filterId", p.filterId);
  writeString(archive, "lutFileURI", p.lutFileURI);
  writeFloat(archive, "intensity", p.intensity);
  writeInt(archive, "horizontalTileCount", p.horizontalTileCount);
  writeInt(archive, "verticalTileCount", p.verticalTileCount);
}
template <> void EffectTraits<LUTFilter>::read(In& archive, LUTFilter& p, std::int16_t version) {
  // A version 2 document has no such key, and asking for it would fail the whole read. The props
  // then keep the filterId they came in with, and reading goes on with "lutFileURI".
  if (version >= 3) p.filterId = readString(archive, "filterId");
  p.lutFileURI = readString(archive, "lutFileURI");
  p.intensity = readFloat(archive, "intensity");
  p.horizontalTileCount = readInt(archive, "horizontalTileCount");
  p.verticalTileCount = readInt(archive, "verticalTileCount");
}
template <> void EffectTraits<LUTFilter>::uniforms(RuntimeShaderBuilder& b, const LUTFilter& p, glm::vec2,
                                            const EffectSpotColorLookup&) {
  // The tile counts are two integers, handed over bit for bit.
  setFloats(b, "tileCount", {std::bit_cast<float>(p.horizontalTileCount), std::bit_cast<float>(p.verticalTileCount)});
  // Only this float is a number in the usual sense. A tile count of 5 is sent as the bit pattern
  // of the integer 5, which would read as about 7e-45 if the shader took it for a float.
  b.setUniform("intensity", p.intensity);
}
template <> bool EffectTraits<LUTFilter>::nonMipmapped() { return false; }

// --- bindings by type key ----------------------------------------------------
namespace {

// Fetches the props and passes them to the type's own uniforms function. Every instance has the
// same signature, so the table below can hold them as plain function pointers.
template <typename Props>
void uniformsOf(const SceneEntitiesService& entities, Entity effect, glm::vec2 size, RuntimeShaderBuilder& b,
                const EffectSpotColorLookup& spotColors) {
  // A type without data, such as Sharpie, has nothing worth fetching, so a fresh value is used.
  // With if constexpr, the registry call is not even compiled for it.
  if constexpr (std::is_empty_v<Props>) {
    EffectTraits<Props>::uniforms(b, Props{}, size, spotColors);
  } else {
    // There is no null test as in the blocks' serialize functions: the entity has to carry the
    // props that belong to its type key before its uniforms are asked for.
    EffectTraits<Props>::uniforms(b, entities.registry.get<Props>(effect), size, spotColors);
  }
}

// Written by hand because the sliders do not map one to one to uniforms. Brightness, saturation,
// exposure and contrast have none of their own, and gamma passes through gammaUniform first. The
// other seven are sent as stored. The image size is not used.
void adjustmentsUniforms(const SceneEntitiesService& entities, Entity effect, glm::vec2, RuntimeShaderBuilder& b,
                         const EffectSpotColorLookup&) {
  const Adjustments& a = entities.registry.get<Adjustments>(effect);
  const auto matrix = effectmath::adjustmentsColorMatrix(a);
  // Matrix and offset are two parts of one result, so both must be taken from the same matrix.
  // They are kept in named locals because the spans below point into them.
  const auto m = effectmath::colorMatrixUniform(matrix);
  const auto o = effectmath::colorOffsetUniform(matrix);
  b.setUniform("colorMatrix", std::span<const float>(m));
  b.setUniform("colorOffset", std::span<const float>(o));
  b.setUniform("gamma", effectmath::gammaUniform(a));
  b.setUniform("shadows", a.shadows);
  b.setUniform("highlights", a.highlights);
  b.setUniform("whites", a.whites);
  b.setUniform("blacks", a.blacks);
  b.setUniform("clarity", a.clarity);
  b.setUniform("temperature", a.temperature);
  b.setUniform("sharpness", a.sharpness);
}

// These names repeat the keys of kCrossCutFields, which is private to the block's own source. A
// new field must therefore be added here by hand as well, or it is saved but never reaches the
// shader.
void crossCutUniforms(const SceneEntitiesService& entities, Entity effect, glm::vec2 size, RuntimeShaderBuilder& b,
                      const EffectSpotColorLookup&) {
  const CrossCut& c = entities.registry.get<CrossCut>(effect);
  setSize(b, size);
  b.setUniform("slices", c.slices);
  b.setUniform("offset", c.offset);
  b.setUniform("speedV", c.speedV);
  b.setUniform("time", c.time);
}

// Pairs a type key with the shader name and the uniforms function of one props type. Passing the
// type once keeps those two from being mixed up between effects.
template <typename Props>
std::pair<std::string, EffectShaderBinding> binding(const char* key) {
  return {key, EffectShaderBinding{EffectTraits<Props>::shaderName(), &uniformsOf<Props>}};
}

}  // namespace

// Looks up how to draw an effect from its type key. Key and shader name are separate things:
// "tilt_shift" uses the shader "tiltshift", and both "recolor" and "green_screen" use "recolor".
// Adding an effect means adding its row here; without one, the lookup gives null.
const EffectShaderBinding* effectShaderBinding(const std::string& typeKey) {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // pointers returned. The language makes this first construction happen once, even with several
  // threads calling.
  static const std::pair<std::string, EffectShaderBinding> table[] = {
      {"//velmar.qor/effect/adjustments", {"adjustments", &adjustmentsUniforms}},
      {"//velmar.qor/effect/cross_cut", {"cross_cut", &crossCutUniforms}},
      binding<Pixelize>("//velmar.qor/effect/pixelize"),
      binding<RadialPixel>("//velmar.qor/effect/radial_pixel"),
      binding<Liquid>("//velmar.qor/effect/liquid"),
      binding<Outliner>("//velmar.qor/effect/outliner"),
      binding<DotPattern>("//velmar.qor/effect/dot_pattern"),
      binding<Posterize>("//velmar.qor/effect/posterize"),
      binding<TvGlitch>("//velmar.qor/effect/tv_glitch"),
      binding<HalfTone>("//velmar.qor/effect/half_tone"),
      binding<Linocut>("//velmar.qor/effect/linocut"),
      binding<Shifter>("//velmar.qor/effect/shifter"),
      binding<Mirror>("//velmar.qor/effect/mirror"),
      binding<Glow>("//velmar.qor/effect/glow"),
      binding<Vignette>("//velmar.qor/effect/vignette"),
      binding<TiltShift>("//velmar.qor/effect/tilt_shift"),
      binding<ExtrudeBlur>("//velmar.qor/effect/extrude_blur"),
      binding<Sharpie>("//velmar.qor/effect/sharpie"),
      binding<Recolor>("//velmar.qor/effect/recolor"),
      binding<GreenScreen>("//velmar.qor/effect/green_screen"),
      binding<MaskColor>("//velmar.qor/effect/mask_color"),
      binding<DuoToneFilter>("//velmar.qor/effect/duotone_filter"),
      binding<LUTFilter>("//velmar.qor/effect/lut_filter"),
  };
  // The loop must bind by reference. With a copy, the address returned would point at a loop
  // variable that is gone after the return.
  for (const auto& [key, b] : table) {
    if (key == typeKey) return &b;
  }
  // An unknown key is an ordinary outcome, and the caller has to test for null. Keys are compared
  // whole, so a different prefix or letter case does not match.
  return nullptr;
}

}  // namespace qor::designblocks
