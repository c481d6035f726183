#include "engine/resources/reduced_pictures.h"

#include <utility>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/reduced_decode.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/visible_part.h"

namespace qor::compute {

std::shared_ptr<RasterImage> pictureForDrawnSize(const std::shared_ptr<RasterImage>& full, DrawnSize drawn,
                                                 const settings::QORSettings& settings) {
  const std::shared_ptr<gfx::Image>& picture = full ? full->image() : nullptr;
  // A picture with alpha too: the hit-test mask of its alpha (at most 256
  // pixels a side) is made from the reduced decode while the full one is
  // not there (render/alpha_coverage_system.h).
  if (!picture || !picture->isLazy() || picture->isDecoded()) return full;
  // The steps are those of the stored size, which the decoders scale: of
  // a picture beyond the size limit, its limited size is not a step of it.
  const int side = gfx::reducedDecodeSide(gfx::encodedFormat(*picture), picture->encodedWidth(), picture->encodedHeight(),
                                          drawn.width, drawn.height);
  if (side == 0) return visiblePart(full, full, drawn, settings);
  if (const std::shared_ptr<RasterImage>& kept = full->reduced(); kept && kept->image() && full->reducedSide() >= side) {
    return visiblePart(full, kept, drawn, settings);
  }
  // The drawing samples no more than the first mipmap level of the scale
  // (the scale has at least twice its size each way), so that level is what
  // is decoded; mipmaps of another kind are made from the scale itself.
  const bool boxMipmaps = !settings.debug.useDebugMipmaps && !settings.features.highQualityMipmaps;
  auto reduced = gfx::makeReducedImage(*picture, side, boxMipmaps);
  if (!reduced) return visiblePart(full, full, drawn, settings);
  auto made = std::make_shared<RasterImage>(withMipmaps(std::move(reduced), settings));
  full->keepReduced(made, side);
  return visiblePart(full, made, drawn, settings);
}

}  // namespace qor::compute
