/*
 * Draws the frame that a video fill's type supplies, clipped to the outline and the block's frame
 * and placed by the block's crop. The type is first asked to prepare the image and then to give
 * it, both with the same context.
 */
#include "engine/render/video_fill_drawing.h"

#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/render/fill_sampling.h"
#include "engine/render/image_fill_drawing.h"
#include "engine/resources/raster_image.h"
#include "engine/types/value_types.h"

namespace qor::render {

bool drawVideoFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill,
                   const gfx::Path& outline, glm::vec2 frame) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (!registry.allOf<designblocks::VideoFill>(fill)) return false;
  // From here on the result is true even when nothing is drawn, so that the caller does not try
  // the fill as another kind. The negated tests also catch NaN.
  if (!(frame.x > 0.0f) || !(frame.y > 0.0f)) return true;
  auto& type = services.get<designblocks::DesignBlocksRegistry>().getOf(entities, fill);
  designblocks::FillRenderContext context;
  context.block = block;
  context.frame = frame;
  context.localToDevice = canvas.getTotalMatrix().toGlm();
  type.prepareFillImage(services, fill, context);
  const auto image = type.getFillImage(services, fill, context);
  // The cast below relies on this check of the type.
  if (!image || image->getType() != compute::ImageType::Raster) return true;
  const auto& raster = static_cast<const compute::RasterImage&>(*image).image();
  if (!raster) return true;
  const types::Crop crop = registry.allOf<types::Crop>(block) ? registry.get<types::Crop>(block) : types::Crop{};
  const int saveCount = canvas.getSaveCount();
  canvas.save();
  // Both clips are set before the crop changes the matrix, so they stay in the block's units and
  // cut off what the crop moves outside the frame.
  canvas.clipPath(outline, gfx::ClipOp::Intersect, true);
  canvas.clipRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, gfx::ClipOp::Intersect, true);
  concatCrop(canvas, crop, frame);
  // The whole raster is stretched over the frame, so a 1920 by 1080 image in a 400 by 400 frame
  // keeps its proportions only if the crop's matrix makes up for it.
  canvas.drawImageRect(raster, gfx::Rect{0.0f, 0.0f, float(raster->width()), float(raster->height())},
                       gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, fillImageSampling(services, block, fill));
  canvas.restoreToCount(saveCount);
  return true;
}

}  // namespace qor::render
