#include "engine/render/image_fill_drawing.h"

#include <cmath>
#include <numbers>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/designblocks/model/placeholder_shader.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/image.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/path.h"
#include "engine/gfx/sampling.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/render/fill_sampling.h"

#include "engine/model/layout/animated_components.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/svg_image.h"
#include "engine/types/value_types.h"

namespace qor::render {

namespace {

bool isIdentity(const types::Crop& crop) { return crop == types::Crop{}; }

bool isFinite(const types::Crop& crop) {
  return std::isfinite(crop.scaleX) && std::isfinite(crop.scaleY) && std::isfinite(crop.rotation) &&
         std::isfinite(crop.translationX) && std::isfinite(crop.translationY);
}

// A fill with no picture to show.
void drawPlaceholder(gfx::Canvas& canvas, const gfx::Path& outline, glm::vec2 frame) {
  gfx::Paint paint;
  paint.setAntiAlias(true);
  paint.setShader(designblocks::DesignBlockUtils::makePlaceholderShader(frame.y));
  canvas.drawPath(outline, paint);
}

}  // namespace

bool drawImageFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill,
                   const gfx::Path& outline, glm::vec2 frame) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* props = registry.tryGet<designblocks::ImageFill>(fill);
  if (props == nullptr) return false;
  if (!(frame.x > 0.0f) || !(frame.y > 0.0f)) return true;
  if (compute::isBlankUri(props->imageFileURI)) {
    drawPlaceholder(canvas, outline, frame);
    return true;
  }
  const compute::ImageLoadResult loaded =
      compute::getImage(services, props->imageFileURI, resource::ResourceLifetime::Referenced);
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image) {
    drawPlaceholder(canvas, outline, frame);
    return true;
  }
  const float width = loaded.image->getWidth();
  const float height = loaded.image->getHeight();
  if (!(width > 0.0f) || !(height > 0.0f)) return true;
  // An animation that moves the content (Ken Burns, crop zoom) leaves its
  // crop for the frame in Animated<Crop>; the block's own crop stays.
  types::Crop crop = registry.allOf<types::Crop>(block) ? registry.get<types::Crop>(block) : types::Crop{};
  if (const auto* animated = registry.tryGet<animation::Animated<types::Crop>>(block)) crop = *animated;
  if (!isFinite(crop)) return true;

  const int saveCount = canvas.getSaveCount();
  canvas.save();
  canvas.clipPath(outline, gfx::ClipOp::Intersect, true);
  if (!isIdentity(crop)) {
    canvas.clipRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, gfx::ClipOp::Intersect, true);
    canvas.translate(crop.translationX * frame.x, crop.translationY * frame.y);
    canvas.rotate(crop.rotation * 180.0f / std::numbers::pi_v<float>);
    canvas.scale(crop.scaleX, crop.scaleY);
  }
  if (loaded.image->getType() == compute::ImageType::Raster) {
    const auto& raster = static_cast<const compute::RasterImage&>(*loaded.image);
    if (raster.image()) {
      canvas.drawImageRect(raster.image(), gfx::Rect{0.0f, 0.0f, width, height},
                           gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, fillImageSampling(services, block, fill));
    }
  } else if (loaded.image->getType() == compute::ImageType::SVG) {
    canvas.scale(frame.x / width, frame.y / height);
    static_cast<const compute::SVGImage&>(*loaded.image).render(canvas);
  }
  canvas.restoreToCount(saveCount);
  return true;
}

}  // namespace qor::render
