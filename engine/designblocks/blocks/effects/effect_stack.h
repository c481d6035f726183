// Running a design block's effects and blur on the image of its fill: the
// entry point of fill drawing and export. The effects run in stack order;
// an effect that is disabled, of an unregistered type, a no-op, or without
// a kernel is skipped.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/blocks/effects/effect_spot_colors.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/effect_image.h"

namespace qor::designblocks {

// The decoded image at a URI (the LUT tables), or null while it is not
// available; the effect then passes its input through.
using EffectImageLookup = std::function<const gfx::EffectImage*(const std::string& uri)>;

// The runtime effect under a shader key ("//velmar.dravik/shader/<name>")
// as a shader library answers: nothing while its source is not loaded, a
// null effect when it did not compile. Without a lookup the engine's
// built-in effects answer (compiled, or null for a broken manifest).
using EffectShaderLookup =
    std::function<std::optional<std::shared_ptr<const gfx::RuntimeEffect>>(const std::string& shaderKey)>;

// The block's effect stack applied to `image` (its size is the "imageSize"
// the effects see). Needs the scene's entities and the DesignBlocksRegistry
// in `services`. Each effect that runs records its shader's state on its
// entity (pending and waiting on the shader key while the shader loads, the
// shader error when it failed, neither once it is ready); without a ready
// shader the image passes through. Spot colours of the effects resolve
// through `spotColors` (magenta without it).
gfx::EffectImage applyEffectStack(core::ServiceRegistry& services, Entity block, const gfx::EffectImage& image,
                                  const EffectImageLookup& lookupImage = {},
                                  const EffectShaderLookup& lookupShader = {},
                                  const EffectSpotColorLookup& spotColors = {});

// The block's blur (blur_blocks.h) applied to `image`; the image itself
// when the block has none.
gfx::EffectImage applyBlockBlur(const SceneEntitiesService& entities, Entity block, const gfx::EffectImage& image);

// Effects, then blur, from pixels to an N32 premultiplied bitmap; nothing
// when the memory for it cannot be had.
std::optional<gfx::Bitmap> applyBlockEffects(core::ServiceRegistry& services, Entity block, const gfx::Pixmap& image,
                                             const EffectImageLookup& lookupImage = {},
                                             const EffectShaderLookup& lookupShader = {},
                                             const EffectSpotColorLookup& spotColors = {});

}  // namespace qor::designblocks
