// Running a design block's effects and blur on the image of its fill: the
// entry point of fill drawing and export. The effects run in stack order;
// an effect that is disabled, of an unregistered type, a no-op, or without
// a kernel is skipped. A drawing that shows only part of the fill's picture
// works the effects out over that part and what they read around it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/blocks/effects/blur_blocks.h"
#include "engine/designblocks/blocks/effects/effect_spot_colors.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/effects/image.h"
#include "engine/gfx/effects/reduced_picture.h"
#include "engine/gfx/effects/runtime_effect.h"
#include "engine/resources/resource.h"

namespace qor::designblocks {

// A picture an effect reads by URI (the LUT tables): the load state of its
// resource (state, error and progress are used) and, once it is a decoded
// raster picture, its pixels. Without pixels the effect passes its input
// through.
struct EffectImageLoad {
  resource::Resource status;
  const gfx::EffectImage* image = nullptr;
};
using EffectImageLookup = std::function<EffectImageLoad(const std::string& uri)>;

// The runtime effect under a shader key ("//velmar.dravik/shader/<name>")
// as a shader library answers: nothing while its source is not loaded, a
// null effect when it did not compile. Without a lookup the engine's
// built-in effects answer (compiled, or null for a broken manifest).
using EffectShaderLookup =
    std::function<std::optional<std::shared_ptr<const gfx::RuntimeEffect>>(const std::string& shaderKey)>;

// The block's effects and blur made ready for its fill's picture of
// `extent` pixels (the "imageSize" the effects see), as applyEffectStack
// describes: each effect that runs has its shader asked for and its state
// recorded, and its uniforms set, once; the run then tells which pixels it
// reads and works on the whole picture or a part of it.
class BlockEffectRun {
 public:
  BlockEffectRun(core::ServiceRegistry& services, Entity block, glm::ivec2 extent,
                 const EffectImageLookup& lookupImage = {}, const EffectShaderLookup& lookupShader = {},
                 const EffectSpotColorLookup& spotColors = {}, bool withBlur = true);

  // The pixels of the picture the effects and blur read to write `needed`
  // of it, within the picture.
  gfx::FilterRect inputFor(const gfx::FilterRect& needed) const;
  // Where the first effect's wide blur works over cells of the picture
  // (gfx::RuntimeShaderBuilder::reducedCell), which a drawing can make at
  // 1 / cell of the picture's resolution: the side of the cells, the cells
  // it reads and the pixels the run reads beside them to write `needed`.
  struct InputWithCells {
    int cell = 1;
    gfx::FilterRect pixels;
    gfx::FilterRect cells;
  };
  std::optional<InputWithCells> inputWithCellsFor(const gfx::FilterRect& needed) const;
  // The effects, then the blur, over `image`: the picture, or a part of it
  // (EffectImage::part) that holds what inputFor names for the pixels that
  // count, which come out as over the whole picture.
  gfx::EffectImage apply(const gfx::EffectImage& image) const;
  // The same over the N32 premultiplied raster of such a part, whose pixel
  // (0, 0) is pixel `origin` of the picture, into a raster of the bytes
  // apply(...).toBitmap() gives: the blur alone works on the raster in
  // place, a band of rows at a time (gfx::blurPixelsInPlace). Nothing when
  // memory cannot be had. `reduced`: the cells inputWithCellsFor names,
  // where the raster holds its pixels.
  std::optional<gfx::Bitmap> applyToPixels(gfx::Bitmap pixels, glm::ivec2 origin,
                                           const gfx::ReducedPicture* reduced = nullptr) const;
  // The most memory applyToPixels holds at once for a raster of the part
  // `window`, the raster's own included, and the `cells` given beside it.
  std::uint64_t memoryFor(const gfx::FilterRect& window, const gfx::FilterRect& cells = {}) const;

 private:
  struct Step {
    gfx::RuntimeShaderBuilder builder;
    std::vector<std::pair<std::string, const gfx::EffectImage*>> children;
  };
  std::uint64_t memoryOfPixels(const gfx::FilterRect& window) const;
  glm::ivec2 extent_;
  std::vector<Step> steps_;
  std::optional<BlurPlan> blur_;
};

// The block's effect stack applied to `image` (its size is the "imageSize"
// the effects see). Needs the scene's entities and the DesignBlocksRegistry
// in `services`. Each effect that runs records its shader's state on its
// entity (pending and waiting on the shader key while the shader loads, the
// shader error when it failed, neither once it is ready); without a ready
// shader the image passes through. A LUT filter whose shader did not fail
// also records the load state of its table from `lookupImage` (pending and
// waiting on the URI, an error for the URI, or ready), also while its
// shader loads; without a lookup it finds no table. Spot colours of the
// effects resolve through `spotColors` (magenta without it).
gfx::EffectImage applyEffectStack(core::ServiceRegistry& services, Entity block, const gfx::EffectImage& image,
                                  const EffectImageLookup& lookupImage = {},
                                  const EffectShaderLookup& lookupShader = {},
                                  const EffectSpotColorLookup& spotColors = {});

// Asks `lookupShader` (the built-in effects without one) for the shader of
// every effect of the block's stack that runs and records its state on the
// effect as applyEffectStack does, without drawing: so that an export can
// wait for shaders that are still loading, whatever part of the scene the
// camera shows.
void requestEffectShaders(core::ServiceRegistry& services, Entity block, const EffectShaderLookup& lookupShader = {});

// Whether the block's fill is drawn through its effects or blur for an
// image of `imageSize`: an effect runs (alive and enabled, of a registered
// type with a kernel, and not a no-op; its shader may still be loading) or
// its blur has a plan. Otherwise the fill draws exactly as without them.
bool blockEffectsApply(core::ServiceRegistry& services, Entity block, glm::vec2 imageSize);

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
