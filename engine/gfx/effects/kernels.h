// The C++ kernels behind the engine's runtime effects, registered under the
// names their shader sources give in "// #kernel" lines: two per-pixel
// kernels ("placeholder_overlay_lines", "mask_color") and the image kernels
// of the effects (colour, pixel and neighbourhood families).
#pragma once

namespace qor::gfx {

// Registers every kernel (idempotent, thread-safe).
void registerEffectKernels();

// The families, called by registerEffectKernels.
void registerColourKernels();
void registerPixelKernels();
void registerNeighbourhoodKernels();

}  // namespace qor::gfx
