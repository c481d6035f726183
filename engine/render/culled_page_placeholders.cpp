/*
 * Paints one stack per culled page in view: clip, blurred page, grey veil, shade, moving band.
 * drawCulledPagePlaceholders filters the scratch's list through isCulledPageInView, whose success
 * also guarantees the frame and world matrix that are then read without a check. The canvas must
 * hold the camera transform on entry and holds it again after each page. Drawing also writes to
 * the registry, as each page drawn is tagged for layout.
 */
#include "engine/render/culled_page_placeholders.h"

#include <algorithm>
#include <array>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/update_time_service.h"
#include "engine/gfx/effects/blur_image_filter.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/block_drawing.h"
#include "engine/render/block_overlays.h"
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/scene_render_scratch.h"

namespace qor::editor {

namespace {

// Differs from a >= b only for NaN, where it is true, so a page with NaN bounds counts as in view.
bool placeholderNotBelow(float a, float b) { return !(a < b); }

// The page alone, as the frame draws it, with the canvas's matrix mapping
// the page's frame.
void drawPlaceholderPage(const BlockDrawPass& pass, ecs::Entity page, const gfx::Matrix& cameraToDevice) {
  auto& registry = pass.sceneEntities->registry;
  gfx::Canvas& canvas = *pass.canvas;
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(page);
  designblocks::IDesignBlock* typeObject = type != nullptr ? pass.blockTypes->tryGet(type->key) : nullptr;
  const auto& frame = registry.get<designblocks::DesignBlockFrame>(page).dimensions;
  // A page without a type, or of an unregistered one, is still shown, as a plain white sheet.
  if (typeObject == nullptr) {
    canvas.drawRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, gfx::Paint(gfx::Color4f{1.0f, 1.0f, 1.0f, 1.0f}));
    return;
  }
  typeObject->draw(*pass.services, page, pass.drawContext);
  const gfx::Matrix pageMatrix = canvas.getTotalMatrix();
  // drawBlockTree gets the world-to-device matrix through its options, so the page's own matrix is
  // taken off the canvas for the call and put back after it.
  canvas.setMatrix(cameraToDevice);
  render::BlockDrawOptions options;
  options.worldToDevice = cameraToDevice;
  options.withChildren = false;
  render::drawBlockTree(*pass.services, canvas, page, options);
  canvas.setMatrix(pageMatrix);
}

}  // namespace

bool isCulledPageInView(const BlockDrawPass& pass, ecs::Entity page) {
  const auto& registry = pass.sceneEntities->registry;
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(page);
  const auto* world = registry.tryGet<scene::LocalToWorld>(page);
  if (frame == nullptr || world == nullptr) return false;
  const auto bounds = designblocks::DesignBlockUtils::transformFrameBounds(pass.cameraMatrix * world->value, *frame,
                                                                          glm::vec4(0.0f));
  const gfx::Rect& v = pass.viewport;
  // Touching edges count: with a viewport from 0 to 800, a page whose left edge is at 800 is in
  // view, one at 801 is not.
  return placeholderNotBelow(bounds.max.x, v.left) && placeholderNotBelow(bounds.max.y, v.top) &&
         placeholderNotBelow(v.right, bounds.min.x) && placeholderNotBelow(v.bottom, bounds.min.y);
}

bool drawCulledPagePlaceholders(const BlockDrawPass& pass, const SceneRenderScratch& scratch) {
  auto& registry = pass.sceneEntities->registry;
  gfx::Canvas& canvas = *pass.canvas;
  bool drawn = false;
  for (const ecs::Entity page : scratch.culledPages) {
    // Validity comes first, so that no component of a destroyed entity is looked up.
    if (!registry.valid(page) || !isCulledPageInView(pass, page)) continue;
    const glm::vec2 frame = registry.get<designblocks::DesignBlockFrame>(page).dimensions;
    const gfx::Rect rect{0.0f, 0.0f, frame.x, frame.y};
    const int saveCount = canvas.getSaveCount();
    canvas.save();
    // Read before the page's matrix is concatenated; drawPlaceholderPage needs the camera part
    // alone.
    const gfx::Matrix cameraToDevice = canvas.getTotalMatrix();
    canvas.concat(reduceTo3x3(registry.get<scene::LocalToWorld>(page).value));
    const auto* shape = registry.tryGet<designblocks::CachedShapePath>(page);
    // A page with no cached outline, or a rectangular one, is clipped to its frame without
    // antialiasing. The clip holds for the veil and band as well as the picture.
    if (shape != nullptr && shape->path != nullptr && !shape->path->isRect()) {
      canvas.clipPath(*shape->path, gfx::ClipOp::Intersect, true);
    } else {
      canvas.clipRect(rect, gfx::ClipOp::Intersect, false);
    }

    // Three hundredths of the longer side, so the blur grows with the page: a 1000 x 500 frame
    // gives 30.
    const float sigma = 0.03f * std::max(frame.x, frame.y);
    gfx::Paint blur;
    blur.setImageFilter(gfx::BlurImageFilter::make(sigma, sigma, gfx::TileMode::Clamp));
    // The blur sits on the layer's paint: the page is drawn sharp into the layer and blurred as a
    // whole by the restore, before the veil and band go on top.
    canvas.saveLayer(&rect, &blur);
    drawPlaceholderPage(pass, page, cameraToDevice);
    canvas.restore();

    canvas.drawRect(rect, gfx::Paint(gfx::Color4f::fromARGB(0x29AAAAAA)));
    const std::array<gfx::Color4f, 2> colors = {gfx::Color4f::fromARGB(0x14FFFFFF),
                                                gfx::Color4f::fromARGB(0x14000000)};
    const std::array<float, 2> stops = {0.0f, 1.0f};
    gfx::Paint shade;
    shade.setShader(
        gfx::GradientShader::makeLinear({0.0f, 0.0f}, {0.0f, frame.y}, colors, stops, gfx::TileMode::Clamp));
    canvas.drawRect(rect, shade);
    // Without a clock the time stays at 0 and the band stands still.
    render::drawPendingShimmer(canvas, frame, pass.clock != nullptr ? pass.clock->elapsedTime : 0.0);

    // getOrEmplace lets a page that stays culled over several frames be marked again without harm.
    registry.getOrEmplace<layout::NeedsLayoutTag>(page);
    canvas.restoreToCount(saveCount);
    drawn = true;
  }
  return drawn;
}

}  // namespace qor::editor
