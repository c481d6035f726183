// The C++ kernels behind the engine's runtime effects, registered under the
// names their shader sources give in "// #kernel" lines.
#pragma once

namespace qor::gfx {

// Registers "placeholder_overlay_lines" and "mask_color" (idempotent).
void registerEffectKernels();

}  // namespace qor::gfx
