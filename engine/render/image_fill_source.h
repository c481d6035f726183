// Which picture of an image fill is drawn, and so loaded: with a source set
// the source that fits the width at which the fill is shown (the narrowest
// at least that wide, else the widest), and while that one is still
// loading the one that fits among those already loaded; without a source
// set the fill's imageFileURI.
#pragma once

#include <string>

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/core/core_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/resources/reduced_pictures.h"

namespace qor::designblocks {
struct ImageFill;
}
namespace qor::gfx {
class Canvas;
}
namespace qor::types {
struct Crop;
}

namespace qor::render {

// The width in device pixels at which the block's fill is shown: the
// frame's width scaled by `toDevice` (the block's frame to the device) and
// by the block's crop.
float shownFillWidth(const ecs::Registry& registry, ecs::Entity block, float frameWidth, const gfx::Matrix& toDevice);

// The device pixels over which the canvas shows the whole picture of a
// fill of `frame` with `crop` (the frame at the canvas's scale, times the
// crop's scale), the size its decode is chosen for; none on a PDF page,
// which holds the picture's own pixels.
compute::DrawnSize drawnPictureSize(gfx::Canvas& canvas, const types::Crop& crop, glm::vec2 frame);
// `drawn` with the part of the picture (compute::DrawnSize::visibleLeft ...)
// that an output of `bounds` (device pixels) shows of a fill of `frame`
// with `crop` drawn through `frameToDevice`: the part of the frame within
// the bounds (the picture is drawn over the frame and clipped to it, or to
// an outline it covers), mapped into the picture. `drawn` as it is when
// the mapping cannot be undone or nothing of the frame is within.
compute::DrawnSize withVisiblePart(compute::DrawnSize drawn, const gfx::Matrix& frameToDevice, const types::Crop& crop,
                                   glm::vec2 frame, const gfx::Rect& bounds);

// The URI of the picture the fill wants at that width.
std::string wantedImageFillUri(const designblocks::ImageFill& fill, float shownWidth);

// Among the sources whose picture has loaded, the one chosen the same way;
// empty without a source set or when none has loaded.
std::string loadedImageFillUri(core::ServiceRegistry& services, const designblocks::ImageFill& fill, float shownWidth);

}  // namespace qor::render
