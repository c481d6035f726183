#include "engine/render/image_fill_drawing.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/designblocks/base/placeholder_shader.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/shaders/image.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/sampling.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/render/fill_sampling.h"
#include "engine/render/image_fill_source.h"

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
  paint.setColor(gfx::Color4f{1.0f, 1.0f, 1.0f, 1.0f});
  paint.setShader(designblocks::DesignBlockUtils::makePlaceholderShader(frame.y));
  canvas.drawPath(outline, paint);
}

// The crop's steps on the frame: translation in fractions of the frame,
// then rotation, then scale, all about the frame's top left.
std::array<gfx::Matrix, 3> cropSteps(const types::Crop& crop, glm::vec2 frame) {
  return {gfx::Matrix::translate(crop.translationX * frame.x, crop.translationY * frame.y),
          gfx::Matrix::rotate(crop.rotation * 180.0f / std::numbers::pi_v<float>),
          gfx::Matrix::scale(crop.scaleX, crop.scaleY)};
}

// How far outside a box a point may be and still count as inside: a
// hundredth of a pixel.
constexpr float kSlack = 0.01f;

// Whether every corner of `r` maps inside `shown`, the picture's pixels
// that show it, through `toPicture` (with kSlack of a picture pixel to
// spare).
bool coveredByPicture(const gfx::Rect& r, const gfx::Matrix& toPicture, const gfx::Rect& shown) {
  for (const glm::vec2 corner : {glm::vec2{r.left, r.top}, glm::vec2{r.right, r.top}, glm::vec2{r.left, r.bottom},
                                 glm::vec2{r.right, r.bottom}}) {
    const glm::vec2 p = toPicture.mapPoint(corner);
    if (!(p.x >= shown.left - kSlack && p.y >= shown.top - kSlack && p.x <= shown.right + kSlack &&
          p.y <= shown.bottom + kSlack)) {
      return false;
    }
  }
  return true;
}

// A raster picture that covers the whole outline (and an outline within the
// frame, when the crop clips to it): one fill of the outline with the
// picture as its shader, which is what clipping to the outline and drawing
// the picture comes to, without a clip mask. False, with nothing drawn,
// otherwise.
bool drawCoveringPicture(gfx::Canvas& canvas, const std::shared_ptr<const gfx::Image>& image, const gfx::Rect& shown,
                         const gfx::Path& outline, glm::vec2 frame, const types::Crop& crop,
                         const gfx::SamplingOptions& sampling) {
  const float width = shown.right - shown.left;
  const float height = shown.bottom - shown.top;
  const gfx::Matrix local = cropMatrix(crop, frame) * gfx::Matrix::scale(frame.x / width, frame.y / height) *
                            gfx::Matrix::translate(-shown.left, -shown.top);
  const auto toPicture = local.invert();
  const gfx::Rect bounds = outline.bounds();
  if (!toPicture || !coveredByPicture(bounds, *toPicture, shown)) return false;
  if (!isIdentity(crop) && !(bounds.left >= -kSlack && bounds.top >= -kSlack && bounds.right <= frame.x + kSlack &&
                             bounds.bottom <= frame.y + kSlack)) {
    return false;
  }
  auto shader = gfx::ImageShader::make(image, gfx::TileMode::Clamp, gfx::TileMode::Clamp, sampling, local);
  if (!shader) return false;
  gfx::Paint paint;
  paint.setAntiAlias(true);
  paint.setColor(gfx::Color4f{1.0f, 1.0f, 1.0f, 1.0f});
  paint.setShader(std::move(shader));
  canvas.drawPath(outline, paint);
  return true;
}

}  // namespace

gfx::Matrix cropMatrix(const types::Crop& crop, glm::vec2 frame) {
  const std::array<gfx::Matrix, 3> steps = cropSteps(crop, frame);
  return steps[0] * steps[1] * steps[2];
}

void concatCrop(gfx::Canvas& canvas, const types::Crop& crop, glm::vec2 frame) {
  for (const gfx::Matrix& step : cropSteps(crop, frame)) canvas.concat(step);
}

bool drawImageFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill,
                   const gfx::Path& outline, glm::vec2 frame, bool fullResolution, PictureNeed need) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* props = registry.tryGet<designblocks::ImageFill>(fill);
  if (props == nullptr) return false;
  if (!(frame.x > 0.0f) || !(frame.y > 0.0f)) return true;
  const float shownWidth = shownFillWidth(registry, block, frame.x, canvas.getTotalMatrix());
  const std::string wanted = wantedImageFillUri(*props, shownWidth);
  if (compute::isBlankUri(wanted)) {
    drawPlaceholder(canvas, outline, frame);
    return true;
  }
  // An animation that moves the content (Ken Burns, crop zoom) leaves its
  // crop for the frame in Animated<Crop>; the block's own crop stays.
  types::Crop crop = registry.allOf<types::Crop>(block) ? registry.get<types::Crop>(block) : types::Crop{};
  if (const auto* animated = registry.tryGet<animation::Animated<types::Crop>>(block)) crop = *animated;
  // A PDF page takes the picture's own pixels; a raster draw decodes what it
  // shows.
  compute::DrawnSize drawn = fullResolution ? compute::DrawnSize{} : drawnPictureSize(canvas, crop, frame);
  if (need == PictureNeed::VisiblePart && drawn.width > 0.0f) {
    drawn = withVisiblePart(drawn, canvas.getTotalMatrix(), crop, frame, canvas.getDeviceClipBounds());
  }
  drawn.coverageOnly = need == PictureNeed::Coverage;
  compute::ImageLoadResult loaded =
      compute::getDecodedImage(services, wanted, resource::ResourceLifetime::Referenced, drawn);
  if (loaded.status.state != resource::ResourceState::Ready && !props->sourceSet.empty()) {
    // A source of the set that has loaded stands in while the wanted one
    // loads.
    const std::string standIn = loadedImageFillUri(services, *props, shownWidth);
    if (!standIn.empty()) {
      loaded = compute::getDecodedImage(services, standIn, resource::ResourceLifetime::Referenced, drawn);
    }
  }
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image) {
    drawPlaceholder(canvas, outline, frame);
    return true;
  }
  const compute::RasterImage* raster = loaded.image->getType() == compute::ImageType::Raster
                                           ? static_cast<const compute::RasterImage*>(loaded.image.get())
                                           : nullptr;
  // A picture decoded by steps shows the file over its pixels' extent of
  // the file's size, not over all its pixels (the first or the last may
  // cover a part).
  const bool pixels = raster != nullptr && raster->image();
  const float width = pixels ? raster->image()->shownWidth() : loaded.image->getWidth();
  const float height = pixels ? raster->image()->shownHeight() : loaded.image->getHeight();
  if (!(width > 0.0f) || !(height > 0.0f)) return true;
  const float left = pixels ? raster->image()->shownLeft() : 0.0f;
  const float top = pixels ? raster->image()->shownTop() : 0.0f;
  const gfx::Rect shown{left, top, left + width, top + height};
  if (!isFinite(crop)) return true;
  gfx::SamplingOptions sampling = raster != nullptr ? fillImageSampling(services, block, fill)
                                                    : gfx::SamplingOptions{};
  if (fullResolution) sampling = fullResolutionSampling(sampling);
  if (raster != nullptr && raster->image() &&
      drawCoveringPicture(canvas, raster->image(), shown, outline, frame, crop, sampling)) {
    return true;
  }

  const int saveCount = canvas.getSaveCount();
  canvas.save();
  canvas.clipPath(outline, gfx::ClipOp::Intersect, true);
  if (!isIdentity(crop)) {
    canvas.clipRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, gfx::ClipOp::Intersect, true);
    concatCrop(canvas, crop, frame);
  }
  if (raster != nullptr) {
    if (raster->image()) {
      canvas.drawImageRect(raster->image(), shown, gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, sampling);
    }
  } else if (loaded.image->getType() == compute::ImageType::SVG) {
    canvas.scale(frame.x / width, frame.y / height);
    static_cast<const compute::SVGImage&>(*loaded.image).render(canvas);
  }
  canvas.restoreToCount(saveCount);
  return true;
}

bool isRasterPictureFill(core::ServiceRegistry& services, ecs::Entity fill) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* props = registry.tryGet<designblocks::ImageFill>(fill);
  if (props == nullptr || compute::isBlankUri(props->imageFileURI)) return false;
  const compute::ImageLoadResult loaded =
      compute::getImage(services, props->imageFileURI, resource::ResourceLifetime::Referenced);
  return loaded.status.state == resource::ResourceState::Ready && loaded.image &&
         loaded.image->getType() == compute::ImageType::Raster &&
         static_cast<const compute::RasterImage&>(*loaded.image).image() != nullptr;
}

}  // namespace qor::render
