// Drawing an image fill: the picture stretched over the block's frame of
// w × h, moved inside it by the block's crop (translation in fractions of
// the frame, then rotation, then scale, all about the frame's top left) and
// clipped to the block's outline, and to the frame when the crop is not the
// identity. Raster pictures are sampled as fill_sampling.h says; vector
// pictures are drawn as vectors.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"

namespace qor::types {
struct Crop;
}

namespace qor::render {

// The crop on the frame of `frame`'s size as one matrix, and the same
// steps applied one after another to the canvas's matrix.
gfx::Matrix cropMatrix(const types::Crop& crop, glm::vec2 frame);
void concatCrop(gfx::Canvas& canvas, const types::Crop& crop, glm::vec2 frame);

// Whether `fill` is an image fill; such a fill is drawn here: its picture,
// or the placeholder shading over its outline while it has none (no URI,
// loading or failed). The canvas's matrix maps the block's frame; its save
// count is kept. With `fullResolution` the picture is drawn from its full
// decode (fullResolutionSampling) whatever size the canvas shows it at.
// `need` says what of the picture the drawing needs: a frame that pans
// keeps to the decodes of whole pictures; an export, which draws once, may
// decode only the part the canvas's clip shows (withVisiblePart), and its
// drop shadows' silhouettes take that part for the coverage of an opaque
// picture (compute::DrawnSize::coverageOnly).
enum class PictureNeed : std::uint8_t { Whole, VisiblePart, Coverage };
bool drawImageFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill,
                   const gfx::Path& outline, glm::vec2 frame, bool fullResolution = false,
                   PictureNeed need = PictureNeed::Whole);

// Whether `fill` is an image fill whose raster picture is ready: a page for
// simple viewers shows it as that picture itself (held once per document),
// where other fills become pictures of their own.
bool isRasterPictureFill(core::ServiceRegistry& services, ecs::Entity fill);

}  // namespace qor::render
