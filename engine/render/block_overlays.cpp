/*
 * Draws what lies over a failed or loading block: a veil with a centred symbol for errors, and a
 * tint with a moving light band for loading. Both overlays work in the block's local units, with
 * the frame's top-left corner at the origin, so the canvas must already carry the block's
 * transform. Symbols are sized through the inverse of the canvas scale and keep their size on
 * screen at any zoom. The helpers for the symbols move the canvas without undoing it and rely on
 * the save and restore of the error overlay that calls them.
 */
#include "engine/render/block_overlays.h"

#include <array>
#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/color_resolution.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/svg_image.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/settings_access.h"

namespace qor::render {

namespace {

constexpr gfx::ColorARGB kSymbolColor = 0xFF444444;

// Local units of one device pixel along x under the canvas's matrix.
float localPerDevicePixel(const gfx::Canvas& canvas) {
  const glm::vec2 v = canvas.getTotalMatrix().mapVector({1.0f, 0.0f});
  const float length = std::hypot(v.x, v.y);
  // Zero stands for a matrix that collapses the x axis or is not finite; both symbol helpers test
  // for it and draw nothing.
  return length > 0.0f && std::isfinite(length) ? 1.0f / length : 0.0f;
}

void drawCross(gfx::Canvas& canvas, glm::vec2 frame, float pixelRatio) {
  canvas.translate(frame.x * 0.5f, frame.y * 0.5f);
  const float unit = localPerDevicePixel(canvas);
  if (!(unit > 0.0f)) return;
  // With a pixel ratio of 2 and a canvas scale of 4, `unit` is 0.25 and `half` is 2: the cross
  // spans 4 local units, which are 16 device pixels or 8 logical ones. The stroke is then 1.5
  // units, or 6 device pixels.
  const float half = 8.0f * pixelRatio * unit * 0.5f;
  gfx::Path cross;
  cross.moveTo({-half, -half});
  cross.lineTo({half, half});
  cross.moveTo({half, -half});
  cross.lineTo({-half, half});
  gfx::Paint paint(gfx::Color4f::fromARGB(kSymbolColor));
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeWidth(3.0f * pixelRatio * unit);
  paint.setStrokeCap(gfx::StrokeCap::Round);
  paint.setAntiAlias(false);
  canvas.drawPath(cross, paint);
}

void drawIcon(core::ServiceRegistry& services, gfx::Canvas& canvas, glm::vec2 frame, const char* uri,
              float pixelRatio) {
  // The request starts the load; a later frame draws the icon from the
  // image cache.
  const compute::ImageLoadResult loaded = compute::getImage(services, uri, resource::ResourceLifetime::Referenced);
  // While the icon is loading, or if its load failed, only the veil shows. The type test also has
  // to come before the cast to SVGImage below.
  if (loaded.status.state != resource::ResourceState::Ready || !loaded.image ||
      loaded.image->getType() != compute::ImageType::SVG) {
    return;
  }
  const float iw = loaded.image->getWidth();
  const float ih = loaded.image->getHeight();
  const float width = 16.0f * pixelRatio * localPerDevicePixel(canvas);
  if (!(iw > 0.0f) || !(ih > 0.0f) || !(width > 0.0f)) return;
  // The width fixes the scale and the height follows the icon's proportions. A 24 by 24 icon at
  // pixel ratio 1 and canvas scale 2 gets width 8 and k = 1/3; in a 100 by 60 frame it moves to
  // (46, 26). The translation precedes the scaling because it is in frame units.
  const float k = width / iw;
  canvas.translate((frame.x - k * iw) * 0.5f, (frame.y - k * ih) * 0.5f);
  canvas.scale(k, k);
  static_cast<const compute::SVGImage&>(*loaded.image).render(canvas, kSymbolColor, std::nullopt);
}

}  // namespace

// UNKNOWN has no icon to load: drawErrorOverlay draws a cross for it and does not call this
// function.
const char* errorIconUri(designblocks::BlockErrorType type) {
  switch (type) {
    case designblocks::BlockErrorType::UNKNOWN: return "";
    case designblocks::BlockErrorType::FILE_FETCH_FAILED: return "bundle://velmar.dravik/icons/ErrorConnection.svg";
    case designblocks::BlockErrorType::VIDEO_DECODING_UNSUPPORTED: return "bundle://velmar.dravik/icons/ErrorVideo.svg";
    case designblocks::BlockErrorType::AUDIO_DECODING_UNSUPPORTED: return "bundle://velmar.dravik/icons/ErrorAudio.svg";
    case designblocks::BlockErrorType::IMAGE_DECODING_UNSUPPORTED: return "bundle://velmar.dravik/icons/ErrorImage.svg";
    // Leaves the switch for the general icon below, which a value without a case of its own gets
    // too.
    case designblocks::BlockErrorType::SHADER_COMPILATION_FAILED: break;
  }
  return "bundle://velmar.dravik/icons/ErrorUnknown.svg";
}

bool isBlockOverlayDisabled(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  // One tag is enough, whichever entity of the block's list carries it.
  for (const ecs::Entity e : designblocks::DesignBlockUtils::blockWithRenderBlocks(entities, block)) {
    if (entities.registry.allOf<designblocks::DisableBlockOverlayTag>(e)) return true;
  }
  return false;
}

// Sweeps a white band along the 45 degree diagonal for 1.2 seconds, then rests for 0.6 before the
// next sweep. Negative times fall outside the sweep and count as its start.
void drawPendingShimmer(gfx::Canvas& canvas, glm::vec2 frame, double elapsedSeconds) {
  const float t = float(std::fmod(elapsedSeconds, 1.8));
  const float d = std::sqrt(frame.x * frame.x + frame.y * frame.y);
  const float progress = t >= 0.0f && t < 1.2f ? t / 1.2f : 0.0f;
  // `d` is the frame's diagonal and the band is 4d long. It runs from [-4d, 0], just before the
  // top-left corner, to [d, 5d], just past the farthest corner, so it is out of sight at both ends
  // and the jump back does not show. For a 300 by 400 frame d is 500; at t = 0.6 the band lies
  // from -750 to 1250, its brightest part at 250.
  const float start = progress * 5.0f * d - 4.0f * d;
  const float end = start + 4.0f * d;
  constexpr float c = 0.70710677f;
  // The alphas begin and end at 0, so the clamped gradient adds nothing outside the band; the peak
  // of 128 is about half opaque white.
  static constexpr std::array<int, 16> kAlpha = {0, 12, 26, 38, 58, 83, 108, 128, 128, 108, 83, 58, 38, 26, 12, 0};
  static constexpr std::array<float, 16> kStops = {0.0f,    0.0807f, 0.1554f, 0.225f,  0.2904f, 0.3526f,
                                                   0.4125f, 0.471f,  0.529f,  0.5875f, 0.6474f, 0.7096f,
                                                   0.775f,  0.8446f, 0.9193f, 1.0f};
  std::array<gfx::Color4f, 16> colors;
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = {1.0f, 1.0f, 1.0f, kAlpha[i] / 255.0f};
  auto band = gfx::GradientShader::makeLinear({start * c, start * c}, {end * c, end * c}, colors, kStops,
                                              gfx::TileMode::Clamp);
  if (!band) return;
  const int saveCount = canvas.getSaveCount();
  canvas.save();
  canvas.clipRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, gfx::ClipOp::Intersect, false);
  gfx::Paint paint;
  paint.setShader(std::move(band));
  canvas.drawRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, paint);
  canvas.restoreToCount(saveCount);
}

void drawErrorOverlay(core::ServiceRegistry& services, gfx::Canvas& canvas, glm::vec2 frame,
                      designblocks::BlockErrorType type, float pixelRatio) {
  // Restoring to this count undoes the symbol's translation and scaling, also when a helper
  // returns early.
  const int saveCount = canvas.getSaveCount();
  canvas.save();
  auto& main = services.get<entities::MainEntitiesService>().registry;
  gfx::Paint veil(resolveColor(settings::getSettings(main).errorStateColor,
                               services.getService<scene::SpotColorRegistry>()));
  veil.setAntiAlias(true);
  canvas.drawRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, veil);
  // The symbol comes after the veil so that it is not tinted by it.
  if (type == designblocks::BlockErrorType::UNKNOWN) {
    drawCross(canvas, frame, pixelRatio);
  } else {
    drawIcon(services, canvas, frame, errorIconUri(type), pixelRatio);
  }
  canvas.restoreToCount(saveCount);
}

void drawPendingOverlay(const entities::SceneEntitiesService& entities, gfx::Canvas& canvas, ecs::Entity block,
                        glm::vec2 frame, const gfx::Path* shape, double elapsedSeconds) {
  const int saveCount = canvas.getSaveCount();
  canvas.save();
  // Keeps the tint and the band within the block's shape; with no path or an empty one they cover
  // the whole frame.
  if (shape != nullptr && !shape->isEmpty()) canvas.clipPath(*shape, gfx::ClipOp::Intersect, true);
  const gfx::Rect rect{0.0f, 0.0f, frame.x, frame.y};
  // The tag leaves out the grey tint and the shade, but the moving band is still drawn.
  if (!entities.registry.allOf<designblocks::DontDarkenBlockWhilePendingTag>(block)) {
    canvas.drawRect(rect, gfx::Paint(gfx::Color4f::fromARGB(0x29AAAAAA)));
    // The shade runs from faint white at the top to faint black at the bottom, each with alpha 20
    // of 255.
    const std::array<gfx::Color4f, 2> colors = {gfx::Color4f::fromARGB(0x14FFFFFF),
                                                gfx::Color4f::fromARGB(0x14000000)};
    const std::array<float, 2> stops = {0.0f, 1.0f};
    gfx::Paint shade;
    shade.setShader(gfx::GradientShader::makeLinear({0.0f, 0.0f}, {0.0f, frame.y}, colors, stops,
                                                    gfx::TileMode::Clamp));
    canvas.drawRect(rect, shade);
  }
  drawPendingShimmer(canvas, frame, elapsedSeconds);
  canvas.restoreToCount(saveCount);
}

}  // namespace qor::render
