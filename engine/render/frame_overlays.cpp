/*
 * Draws the interactive extras of a frame onto a canvas that the caller has already set up. The
 * crop overlay and the page dimming share one method: each shape to spare is cut out of the clip
 * under its own world matrix, the matrix is put back while the clip stays, and one fill then
 * covers what remains. Both wrap this in a save and restore, so later drawing sees neither the
 * clip nor the reset matrix. Decorations go through the ordinary block drawing, and the version
 * text is placed straight in camera pixels.
 */
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/frame_overlays.h"

#include <string>


#include "engine/commands/build_version.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/blender.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/effects/drop_shadow_image_filter.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/text/typeface.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/color_resolution.h"
#include "engine/render/culled_page_placeholders.h"
#include "engine/render/scene_render_scratch.h"
#include "engine/resources/typeface_cache.h"

namespace qor::editor {

void drawCropOverlay(const BlockDrawPass& pass, const scene::SpotColorRegistry* spots) {
  auto& registry = pass.sceneEntities->registry;
  const auto* cropped = registry.findStorage<CropEditTag>();
  if (cropped == nullptr || cropped->empty()) return;
  gfx::Canvas& canvas = *pass.canvas;
  canvas.save();
  // From the last stored entity to the first.
  for (const ecs::Entity c : *cropped) {
    // The world matrix is dereferenced below without a null test, so blocks without a LocalToWorld
    // are skipped first.
    if (!registry.allOf<scene::LocalToWorld>(c)) continue;
    const gfx::Matrix world = reduceTo3x3(*drawnWorldMatrix(registry, c));
    const auto* shape = registry.tryGet<designblocks::CachedShapePath>(c);
    const bool hasPath = shape != nullptr && shape->path != nullptr;
    const gfx::Matrix saved = canvas.getTotalMatrix();
    // A page without a path falls back to its frame rectangle. Any other block without a path cuts
    // nothing and stays covered.
    if (registry.allOf<designblocks::PageTag>(c)) {
      canvas.concat(world);
      if (hasPath) {
        canvas.clipPath(*shape->path, gfx::ClipOp::Difference, true);
      } else if (const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(c)) {
        canvas.clipRect(gfx::Rect{0.0f, 0.0f, frame->dimensions.x, frame->dimensions.y}, gfx::ClipOp::Difference,
                        false);
      }
    } else if (hasPath) {
      canvas.concat(world);
      canvas.clipPath(*shape->path, gfx::ClipOp::Difference, true);
    }
    // Only the matrix goes back. A save and restore around each block would drop its cut too, and
    // the fill would cover it.
    canvas.setMatrix(saved);
  }
  canvas.resetMatrix();
  canvas.drawColor(render::resolveColor(pass.settings->cropOverlayColor, spots), gfx::BlendMode::SrcOver);
  canvas.restore();
}

void dimOutOfPageAreas(const BlockDrawPass& pass, const SceneRenderScratch& scratch) {
  if (!pass.settings->page.dimOutOfPageAreas) return;
  gfx::Canvas& canvas = *pass.canvas;
  canvas.save();
  // With no pages in either loop nothing is cut, and the whole canvas is dimmed.
  for (const auto& [page, info] : scratch.pageInfos) {
    const gfx::Matrix saved = canvas.getTotalMatrix();
    canvas.concat(info.matrix);
    if (info.shapePath != nullptr) {
      canvas.clipPath(*info.shapePath, gfx::ClipOp::Difference, true);
    } else {
      // The page's matrix already places its origin, so only the size of frameRect counts here,
      // not its position.
      canvas.clipRect(gfx::Rect{0.0f, 0.0f, info.frameRect.width(), info.frameRect.height()},
                      gfx::ClipOp::Difference, false);
    }
    canvas.setMatrix(saved);
  }
  // Culled pages in view are pages too, drawn by their placeholders.
  auto& registry = pass.sceneEntities->registry;
  for (const ecs::Entity page : scratch.culledPages) {
    // Dead entities are dropped before any component is read. The frame and the world matrix are
    // then fetched unchecked, so a page that gets past this line must have both.
    if (!registry.valid(page) || !isCulledPageInView(pass, page)) continue;
    const glm::vec2 frame = registry.get<designblocks::DesignBlockFrame>(page).dimensions;
    const gfx::Matrix saved = canvas.getTotalMatrix();
    canvas.concat(reduceTo3x3(registry.get<scene::LocalToWorld>(page).value));
    const auto* shape = registry.tryGet<designblocks::CachedShapePath>(page);
    // A path that is a plain rectangle takes the frame clip below instead.
    if (shape != nullptr && shape->path != nullptr && !shape->path->isRect()) {
      canvas.clipPath(*shape->path, gfx::ClipOp::Difference, true);
    } else {
      canvas.clipRect(gfx::Rect{0.0f, 0.0f, frame.x, frame.y}, gfx::ClipOp::Difference, false);
    }
    canvas.setMatrix(saved);
  }
  // The rectangle below is measured in canvas pixels, so the camera transform must be off.
  canvas.resetMatrix();
  // The destination's colour and alpha times 128/255.
  gfx::Paint paint(gfx::Color4f{0.0f, 0.0f, 0.0f, 128.0f / 255.0f});
  // An opaque pixel outside the pages ends at alpha 128/255, about 0.5; a fully transparent one
  // stays transparent.
  paint.setBlender(gfx::Blender::mask());
  canvas.drawRect(gfx::Rect{0.0f, 0.0f, float(canvas.width()), float(canvas.height())}, paint);
  canvas.restore();
}

void drawPageDecorations(const BlockDrawPass& pass, const SceneRenderScratch& scratch) {
  for (const auto& [page, content] : scratch.pageContents) {
    const auto info = scratch.pageInfos.find(page);
    // A page without an entry in pageInfos counts as inside the viewport.
    const bool outside = info != scratch.pageInfos.end() && info->second.outsideViewport;
    for (const ecs::Entity d : content.decorations) drawBlock(pass, d, !outside);
  }
}

void drawBuildVersion(core::ServiceRegistry& services, gfx::Canvas& canvas, const settings::QORSettings& settings,
                      float w, float h, float r) {
  if (!settings.showBuildVersion) return;
  const auto typeface =
      compute::getTypeface(services, settings.defaultFontFileUri, resource::ResourceLifetime::Persistent);
  if (typeface == nullptr) return;
  // The version text is plain ASCII.
  const std::string& text = buildVersion().text;
  const std::u32string codePoints(text.begin(), text.end());
  const gfx::Font font(typeface, 12.0f * r);
  const auto& insets = settings.camera.safeAreaInsets;
  // The insets scale with r but the 15 pixel margin does not: with w = 800, r = 2 and a right
  // inset of 10 the text ends at 800 - 15 - 20 = 765. Subtracting the measured width turns that
  // end into the start of the line.
  const glm::vec2 origin(w - 15.0f - insets.right * r - font.measure(codePoints), h - 15.0f - insets.bottom * r);
  gfx::Paint paint(gfx::Color4f{1.0f, 1.0f, 1.0f, 1.0f});
  paint.setAntiAlias(true);
  paint.setImageFilter(
      gfx::DropShadowImageFilter::make(0.0f, 0.0f, 5.0f, 5.0f, gfx::Color4f{0.0f, 0.0f, 0.0f, 1.0f}, false));
  canvas.drawPath(font.textPath(codePoints, origin), paint);
}

}  // namespace qor::editor
