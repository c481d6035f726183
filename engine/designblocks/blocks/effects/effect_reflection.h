// Reflection records of the effect and blur props components
// (effect_components.h).
#pragma once

namespace qor::designblocks {

// Registers the effect and blur props components under their reflection
// names ("qor/designblocks/Pixelize", ...), each with its per-component
// functions, its base and its members in a fixed order. Every member is
// followed by its "#byRef" twin; both carry "name", the member's limits
// ("min", "max", "step", "default", typed like the member) and "_propsList".
// The types are registered in this order: Pixelize, RadialPixel, CrossCut,
// Liquid, Outliner, DotPattern, Posterize, TvGlitch, HalfTone, Linocut,
// Shifter, Mirror, Glow, Vignette, TiltShift, UniformBlur, ExtrudeBlur,
// LinearBlur, MirroredBlur, RadialBlur, Sharpie, Recolor, GreenScreen,
// MaskColor, DuoToneFilter, LUTFilter, Adjustments, HSPSelectiveAdjustments.
// Running it again (for another engine of the process) replaces the entries
// in place.
void registerEffectReflection();

}  // namespace qor::designblocks
