/*
 * Works out how large a fill's content is, fits it into a block's frame and stores the resulting
 * crop. fillSourceDimensions finds the content size, contentFillCrop turns it and the frame into
 * scale, rotation and translation without touching the registry, and setCropValue writes the crop
 * after letting a page's children follow. The editor's applyContentFillMode chains the three and
 * then records the mode. Crop translations are fractions of the frame and scales are multiples of
 * it, so the same numbers mean different lengths on different frames.
 */
#include "engine/designblocks/actions/crop_fill.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/settings/settings_access.h"

namespace qor::layout {

// Null until setPageChildrenFollowCrop installs a routine; setCropValue tests it before calling,
// and stores the crop either way.
PageChildrenFollowCrop pageChildrenFollowCrop = nullptr;

namespace {

// Share of the leftover space placed before the content. With 40 units left over, Left gives 0,
// centre 20 and Right 40. Under Cover the leftover is negative, so the same factor picks which
// side is cut off.
float alignmentFactor(types::HorizontalContentFillAlignment a) {
  switch (a) {
    case types::HorizontalContentFillAlignment::Left:
      return 0.0f;
    case types::HorizontalContentFillAlignment::Right:
      return 1.0f;
    default:
      return 0.5f;
  }
}

float alignmentFactor(types::VerticalContentFillAlignment a) {
  switch (a) {
    case types::VerticalContentFillAlignment::Top:
      return 0.0f;
    case types::VerticalContentFillAlignment::Bottom:
      return 1.0f;
    default:
      return 0.5f;
  }
}

// The comparisons are negated so that NaN fails them too. Later divisions by the source's width
// and height rely on this filter.
std::optional<glm::vec2> positiveSize(float width, float height) {
  if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  return glm::vec2(width, height);
}

// Takes the last element, so it depends on the set's order placing the widest source at the end.
std::optional<glm::vec2> widestSource(const types::SourceSet& set) {
  if (set.empty()) return std::nullopt;
  const types::Source& widest = *set.rbegin();
  return positiveSize(float(widest.width), float(widest.height));
}

// The size of the picture of `uri` once it has loaded (asking for it starts
// its load).
std::optional<glm::vec2> loadedImageSize(core::ServiceRegistry& services, const std::string& uri) {
  if (compute::isBlankUri(uri)) return std::nullopt;
  const compute::ImageLoadResult loaded = compute::peekImage(services, uri, resource::ResourceLifetime::Referenced);
  // A picture that is still loading or has failed gives no size, which lets imageFillSize go on to
  // its next candidate.
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image) return std::nullopt;
  return positiveSize(float(loaded.image->getWidth()), float(loaded.image->getHeight()));
}

// The main picture's size, else the widest source's, else the preview's.
std::optional<glm::vec2> imageFillSize(core::ServiceRegistry& services, const designblocks::ImageFill& image) {
  if (auto size = loadedImageSize(services, image.imageFileURI)) return size;
  if (auto size = widestSource(image.sourceSet)) return size;
  return loadedImageSize(services, image.previewFileURI);
}

// The shown video's size once its file is open; until then the widest
// source of the set (a fill that chose no source yet: without asking for
// a file the drawing may not show), else the file's size once it is open.
std::optional<glm::vec2> videoFillSize(core::ServiceRegistry& services, const designblocks::VideoFill& video,
                                       const designblocks::VideoFillSource* source) {
  const auto openedSize = [&services](const std::string& uri) -> std::optional<glm::vec2> {
    if (compute::isBlankUri(uri)) return std::nullopt;
    const compute::VideoLoadResult loaded =
        compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
    if (!loaded.value || !loaded.value->hasVideo()) return std::nullopt;
    return positiveSize(float(loaded.value->getDisplayWidth()), float(loaded.value->getDisplayHeight()));
  };
  // A source component whose currentURI is empty is treated like a missing one and goes to the
  // path below.
  if (source != nullptr && !source->currentURI.empty()) {
    if (auto size = openedSize(source->currentURI)) return size;
    // While the chosen file is not open, the set recorded with the source is preferred over the
    // fill's own set. The file named by video.fileURI is not asked for on this path.
    if (source->hasKnownSourceSet) {
      if (auto size = widestSource(source->knownSourceSet)) return size;
    }
    return widestSource(video.sourceSet);
  }
  // The set comes first because openedSize requests the file; it is reached only when the set
  // gives no usable size.
  if (auto size = widestSource(video.sourceSet)) return size;
  return openedSize(video.fileURI);
}

}  // namespace

bool cropIsFinite(const types::Crop& c) {
  return std::isfinite(c.scaleX) && std::isfinite(c.scaleY) && std::isfinite(c.rotation) &&
         std::isfinite(c.translationX) && std::isfinite(c.translationY);
}

void setPageChildrenFollowCrop(PageChildrenFollowCrop function) { pageChildrenFollowCrop = function; }

std::optional<glm::vec2> fillSourceDimensions(core::ServiceRegistry& services,
                                              const entities::SceneEntitiesService& entities, ecs::Entity fill,
                                              const designblocks::DesignBlockFrame& frame) {
  const auto& registry = entities.registry;
  if (const auto* image = std::as_const(registry).tryGet<designblocks::ImageFill>(fill)) return imageFillSize(services, *image);
  if (const auto* video = std::as_const(registry).tryGet<designblocks::VideoFill>(fill)) {
    return videoFillSize(services, *video, registry.tryGet<designblocks::VideoFillSource>(fill));
  }
  if (const auto* stream = std::as_const(registry).tryGet<designblocks::PixelStreamFill>(fill)) {
    // Held as an unsigned number, a negative orientation would wrap to a large value, so the
    // single test against 7 covers both ends of the range.
    const auto orientation = static_cast<std::uint32_t>(stream->orientation);
    if (!stream->image || orientation > 7) return std::nullopt;
    const auto size = positiveSize(float(stream->image->getWidth()), float(stream->image->getHeight()));
    // Orientations 2, 3, 6 and 7 stand the picture on its side.
    const bool turned = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    // Width and height swap for a turned picture: a 1920 by 1080 image with orientation 6 is
    // reported as 1080 by 1920.
    return size && turned ? std::optional(glm::vec2(size->y, size->x)) : size;
  }
  // Any other fill takes the frame as its content, so an unrotated, unmirrored fit comes out as
  // scale 1 with no offset.
  return glm::vec2(frame.dimensions.x, frame.dimensions.y);
}

// Sizes the content, expresses that as a scale of the frame, then places its turned bounds by the
// alignments. For a 200 by 100 frame and a 100 by 100 source, centred and unrotated, Cover gives
// content 200 by 200, scale (1, 2) and translation (0, -0.5); Contain gives 100 by 100, scale
// (0.5, 1) and translation (0.25, 0).
types::Crop contentFillCrop(const types::Crop& templateCrop, types::ContentFillMode fit, glm::vec2 frame,
                            glm::vec2 source, bool force, types::HorizontalContentFillAlignment horizontal,
                            types::VerticalContentFillAlignment vertical) {
  if (fit == types::ContentFillMode::Crop && !force) return templateCrop;
  const float a = templateCrop.rotation;
  const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  const float fw = frame.x, fh = frame.y, sw = source.x, sh = source.y;
  // True when the frame is proportionally wider than the content. Cover must then match the widths
  // and Contain the heights; otherwise the reverse.
  const bool wider = fw / fh > sw / sh;
  glm::vec2 content;
  if (fit == types::ContentFillMode::Cover) {
    content = wider ? glm::vec2(fw, fw * sh / sw) : glm::vec2(fh * sw / sh, fh);
    if (a != 0.0f) {
      // Extent of the frame measured along the turned content's own axes, which the content has to
      // reach. A 100 by 100 content on an equal frame at 45 degrees needs 141.4 each way, so it
      // grows by 1.414.
      const float wTurned = fw * c + fh * s;
      const float hTurned = fw * s + fh * c;
      content *= std::max(wTurned / content.x, hTurned / content.y);
    }
  } else {
    const float factor = wider ? fh / sh : fw / sw;
    content = glm::vec2(sw, sh) * factor;
    if (fit == types::ContentFillMode::Contain && a != 0.0f) {
      // Bounds of the turned content, which must fit inside the frame. At 45 degrees a 100 by 100
      // content has bounds of 141.4, so on an equal frame it shrinks to 70.7.
      const float bw = content.x * c + content.y * s;
      const float bh = content.x * s + content.y * c;
      content *= std::min(fw / bw, fh / bh);
    }
  }
  // A zero source or frame side can make the divisions above yield infinity or NaN; the content
  // then takes the frame's size.
  if (!std::isfinite(content.x) || !std::isfinite(content.y)) content = frame;

  types::Crop result;
  result.rotation = a;
  // Only the sign of the template's scale is used: a template scale of -3 keeps its mirroring, not
  // its size. A side of nearly zero gives 1 instead of a meaningless quotient.
  auto axisScale = [](float size, float frameSize, float templateScale) {
    float v = (std::fabs(size) > 1e-6f && std::fabs(frameSize) > 1e-6f) ? size / frameSize : 1.0f;
    return templateScale < 0.0f ? -v : v;
  };
  result.scaleX = axisScale(content.x, fw, templateCrop.scaleX);
  result.scaleY = axisScale(content.y, fh, templateCrop.scaleY);
  // The content rectangle (signed size) turned by a, and its bounds.
  const glm::vec2 size(result.scaleX * fw, result.scaleY * fh);
  const float ca = std::cos(a), sa = std::sin(a);
  const glm::vec2 corners[4] = {{0.0f, 0.0f}, {size.x, 0.0f}, {0.0f, size.y}, size};
  glm::vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (const glm::vec2& p : corners) {
    const glm::vec2 turned(p.x * ca - p.y * sa, p.x * sa + p.y * ca);
    lo = glm::min(lo, turned);
    hi = glm::max(hi, turned);
  }
  // Subtracting lo brings the turned bounds to the frame's edge, and the alignment then shares out
  // the remaining space. A mirrored content of scale -1 on a 200 wide frame spans -200 to 0, so
  // its offset is 200 and its translation 1.
  glm::vec2 offset((fw - (hi.x - lo.x)) * alignmentFactor(horizontal) - lo.x,
                   (fh - (hi.y - lo.y)) * alignmentFactor(vertical) - lo.y);
  if (fit == types::ContentFillMode::Cover && a != 0.0f) {
    // Keep the turned content over the whole frame.
    offset.x = std::clamp(offset.x, std::min(fw - hi.x, -lo.x), std::max(fw - hi.x, -lo.x));
    offset.y = std::clamp(offset.y, std::min(fh - hi.y, -lo.y), std::max(fh - hi.y, -lo.y));
  }
  result.translationX = std::fabs(fw) > 1e-6f ? offset.x / fw : 0.0f;
  result.translationY = std::fabs(fh) > 1e-6f ? offset.y / fh : 0.0f;
  return result;
}

}  // namespace qor::layout

namespace qor::editor {

void setCropValue(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                  const types::Crop& previous, const types::Crop& next) {
  setCropValue(services, entities, designblocks::LaidOutScene::duringPass(entities.registry), block, previous, next);
}

void setCropValue(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                  const designblocks::LaidOutScene& laidOut, ecs::Entity block, const types::Crop& previous,
                  const types::Crop& next) {
  auto& registry = entities.registry;
  // Refusing here leaves both the stored crop and the children untouched.
  if (!registry.valid(block) || !layout::cropIsFinite(next)) return;
  if (registry.allOf<designblocks::Page>(block)) {
    auto* main = services.getService<entities::MainEntitiesService>();
    const auto* frame = laidOut.frame(block);
    if (main != nullptr && frame != nullptr && layout::pageChildrenFollowCrop != nullptr &&
        settings::getSettings(main->registry).page.moveChildrenWhenCroppingFill) {
      // Runs before the write below and gets both crops, so it can tell how far the content moves.
      // A page without a frame skips this step, yet its crop is stored.
      layout::pageChildrenFollowCrop(services, entities, block, previous, next,
                                     glm::vec2(frame->dimensions.x, frame->dimensions.y));
    }
  }
  registry.getOrEmplace<types::Crop>(block);
  registry.patch<types::Crop>(block, [&](types::Crop& crop) { crop = next; });
}

void applyContentFillMode(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                          ecs::Entity block, types::ContentFillMode mode, bool keepFlip, bool keepRotation) {
  applyContentFillMode(services, entities, designblocks::LaidOutScene::duringPass(entities.registry), block, mode,
                       keepFlip, keepRotation);
}

void applyContentFillMode(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                          const designblocks::LaidOutScene& laidOut, ecs::Entity block, types::ContentFillMode mode,
                          bool keepFlip, bool keepRotation) {
  auto& registry = entities.registry;
  // Values beyond the three known modes are refused before anything is written.
  if (!registry.valid(block) || static_cast<std::uint8_t>(mode) > 2) return;
  const auto* current = std::as_const(registry).tryGet<types::Crop>(block);
  // A copy, since `current` points into the component that setCropValue overwrites.
  const types::Crop previous = current ? *current : types::Crop{};
  types::Crop crop;
  // Only the signs are taken over: the old scale must not influence the new fit. This template is
  // also what gets stored if no fit is possible, as with a missing fill or content that has not
  // loaded.
  if (keepFlip) {
    if (previous.scaleX < 0.0f) crop.scaleX = -1.0f;
    if (previous.scaleY < 0.0f) crop.scaleY = -1.0f;
  }
  if (keepRotation && std::isfinite(previous.rotation)) crop.rotation = previous.rotation;
  const auto* fill = std::as_const(registry).tryGet<designblocks::Fill>(block);
  const ecs::Entity fillBlock = fill ? fill->value : ecs::nullEntity;
  if (registry.valid(fillBlock)) {
    const auto* frame = laidOut.frame(block);
    // Without a frame neither the crop nor the mode changes, so the two stay consistent.
    if (frame == nullptr) return;
    const auto source = layout::fillSourceDimensions(services, entities, fillBlock, *frame);
    if (source.has_value()) {
      const auto* h = std::as_const(registry).tryGet<types::HorizontalContentFillAlignment>(block);
      const auto* v = std::as_const(registry).tryGet<types::VerticalContentFillAlignment>(block);
      // Crop mode starts from a Cover fit, so contentFillCrop never sees Crop here and `force` can
      // stay false.
      const types::ContentFillMode fit =
          mode == types::ContentFillMode::Contain ? types::ContentFillMode::Contain : types::ContentFillMode::Cover;
      const types::Crop fitted = layout::contentFillCrop(
          crop, fit, glm::vec2(frame->dimensions.x, frame->dimensions.y), *source,
          false, h ? *h : types::HorizontalContentFillAlignment::Center, v ? *v : types::VerticalContentFillAlignment::Center);
      // A degenerate frame or source gives no usable crop; the template stays.
      if (layout::cropIsFinite(fitted)) crop = fitted;
    }
  }
  setCropValue(services, entities, laidOut, block, previous, crop);
  registry.getOrEmplace<types::ContentFillMode>(block);
  // Stores the requested mode, not `fit`. With Crop stored, the post-layout refit leaves this crop
  // alone; with Cover or Contain it keeps following the frame.
  registry.patch<types::ContentFillMode>(block, [&](types::ContentFillMode& m) { m = mode; });
}

}  // namespace qor::editor
