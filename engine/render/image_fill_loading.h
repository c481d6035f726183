// Loading the pictures of the image fills a drawing needs: each image fill
// under a root asks the image cache for its picture, and its load state
// becomes the fill block's pending or error state, so that an export waits
// while a picture loads and is cancelled when one failed.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::render {

// What loadImageFills asks of each picture: its full decode; its load
// alone, leaving the decode to a later request that knows the size it is
// drawn at; or the decode for the size it is drawn at through the output
// matrix (a raster export: compute::DrawnSize).
enum class FillPictures : std::uint8_t { FullDecode, LoadOnly, DecodeForOutput };

// Starts the loads of the image fills of `root` and its descendants and
// records their states. A fill with a source set loads the source that fits
// the width it is drawn at through `worldToOutput` (world coordinates to
// output pixels). A fill with a blank URI has nothing to load and keeps its
// state. With DecodeForOutput and an `output` (its pixels), the decode is
// that of the part of the picture the output shows (withVisiblePart of
// image_fill_source.h), as the export's drawing asks for it.
void loadImageFills(core::ServiceRegistry& services, ecs::Entity root, const gfx::Matrix& worldToOutput = {},
                    FillPictures pictures = FillPictures::FullDecode, const gfx::Rect& output = {});

}  // namespace qor::render
