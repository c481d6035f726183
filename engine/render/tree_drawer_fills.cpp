/*
 * Paints block fills, either straight onto a canvas or by way of a raster that is placed back
 * under the block's matrix. drawEffectedFill is the raster route: it sizes the raster, narrows it
 * to the window that is needed, fills that window through drawFill, runs the effects over its
 * pixels and draws the result on canvas_. Where a raster cannot be sized or made it falls back to
 * drawFill on canvas_ itself. drawFill tries a picture, then a video, then a paint, and passes
 * solid colours through drawHeldFill and paintColor, which swap them for ink keys on canvases that
 * carry document colours.
 */
#include "engine/render/tree_drawer.h"

namespace qor::render::tree_drawing {

// Only a page that is being exported gets a region worked out from its own settings and outline.
// Any other block, or a page on screen, gets its full frame, so a 300 by 200 block gives 0, 0,
// 300, 200.
gfx::Rect TreeDrawer::contentRegion(BlockGeometry& geometry) {
  const glm::vec2 size = geometry.size;
  const auto* page = entities_.registry.tryGet<designblocks::Page>(geometry.block);
  if (page == nullptr || !options_.exporting) return gfx::Rect{0.0f, 0.0f, size.x, size.y};
  return pageContentRegion(*page, size, outlineOf(geometry).isRect());
}

void TreeDrawer::drawFill(gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill, const gfx::Path& path,
                          glm::vec2 size) {
  // Pictures drawn into a raster of their own (effects, blur) are reduced
  // to that raster's pixels as any drawing is.
  const bool fullResolution = options_.fullResolutionPictures && &canvas == &canvas_;
  const PictureNeed need = options_.exporting ? PictureNeed::VisiblePart : PictureNeed::Whole;
  // The picture and video calls return true once the fill is dealt with, even if nothing was drawn
  // (a video without a frame yet), so no paint is laid in its place.
  if (drawImageFill(services_, canvas, block, fill, path, size, fullResolution, need)) return;
  if (drawVideoFill(services_, canvas, block, fill, path, size)) return;
  if (auto paint = makeFillPaint(entities_, spots_, fill, size)) {
    const auto* solid = entities_.registry.tryGet<designblocks::SolidColor>(fill);
    if (solid != nullptr) {
      // The tag is looked up on the block while the colour comes from the fill.
      const auto* underlayer = entities_.registry.tryGet<designblocks::UnderlayerTag>(block);
      const bool overprint = overprintOf(block).fill;
      // False means that the fill could not be held; nothing was drawn and the paint is unchanged,
      // so the normal path below takes over.
      if (underlayer != nullptr &&
          drawHeldFill(canvas, solid->value, overprint, path, underlayer->tolerance, *paint)) {
        return;
      }
      paint->setColor(paintColor(canvas, solid->value, overprint, underlayer != nullptr));
    }
    canvas.drawPath(path, *paint);
  }
}

// The fallbacks to drawFill use the matrix canvas_ has on entry, because local is set only just
// before the finished raster is placed.
void TreeDrawer::drawEffectedFill(ecs::Entity block, ecs::Entity fill, const gfx::Path& path, glm::vec2 size,
                                  const gfx::Matrix& local, bool effected) {
  const float density = rasterDensity();
  // The strip goes straight to canvas_ and leaves no pixels for effects to work on, so it is tried
  // only without them.
  if (!effected && drawGradientStrip(fill, path, size, local, density)) return;
  // The step makes the raster coarser. With a local scale of 2, a density of 2 and a step of 4 the
  // scale is 1, so a 300 by 200 block gets a 300 by 200 raster instead of 1200 by 800. Effects
  // keep the full scale.
  const float step = effected ? 1.0f : pictureStepOf(fill, size, local, density);
  const float scale = local.maxScale() * density / step;
  const float w = std::ceil(size.x * scale);
  const float h = std::ceil(size.y * scale);
  // Written as a negated range so that NaN fails it too. A zero size also ends here, ahead of the
  // divisions by size below.
  if (!(w >= 1.0f && h >= 1.0f && w <= kMaxEffectedFillExtent && h <= kMaxEffectedFillExtent)) {
    drawFill(canvas_, block, fill, path, size);
    return;
  }
  const glm::ivec2 extent{static_cast<int>(w), static_cast<int>(h)};
  // Rounding up makes the two axes differ slightly: a size of 100.5 by 50 at scale 1 gives 101 by
  // 50 pixels, so x is scaled by about 1.005 and y by 1.
  const glm::vec2 toRaster(w / size.x, h / size.y);
  std::optional<designblocks::BlockEffectRun> run;
  if (effected) {
    identifyLutFilters(services_, block);
    run.emplace(services_, block, extent, lookupEffectImage(), effectShaderLookup(services_), effectSpotColors());
  }
  const gfx::FilterRect shown = options_.wholeEffectRasters ? gfx::FilterRect{0, 0, extent.x, extent.y}
                                                            : shownRasterPixels(local, toRaster, extent);
  // Where the first effect blurs widely, the area it blurs is drawn at the
  // resolution of the blur's cells beside the pixels that are written.
  const auto withCells = run && !options_.wholeEffectRasters ? run->inputWithCellsFor(shown) : std::nullopt;
  const gfx::FilterRect window = withCells ? withCells->pixels : run ? run->inputFor(shown) : shown;
  if (window.empty()) return;  // nothing of the fill is seen
  // This limit applies to the window alone, while the check above bounds the whole raster, so a
  // large raster of which little is needed can still pass.
  const int limit = gfx::Surface::kMaxSide;
  if (window.width() > limit || window.height() > limit) {
    drawFill(canvas_, block, fill, path, size);
    return;
  }
  // The effects' memory is counted before any of it is taken: beyond the
  // budget an export fails, a frame goes without the effects.
  const gfx::FilterRect cellsRead = withCells ? withCells->cells : gfx::FilterRect{};
  if (auto refused = run ? checkEffectMemory(services_, block, run->memoryFor(window, cellsRead)) : std::nullopt) {
    // Without a place to report to, the fill is drawn plain. With one, nothing is drawn and an
    // earlier refusal is kept, so the first one is what the caller sees.
    if (options_.refusal == nullptr) {
      drawFill(canvas_, block, fill, path, size);
    } else if (!*options_.refusal) {
      *options_.refusal = std::move(*refused);
    }
    return;
  }
  auto surface = gfx::Surface::makeRaster(window.width(), window.height());
  if (!surface || surface->getCanvas() == nullptr) {
    drawFill(canvas_, block, fill, path, size);
    return;
  }
  const bool blurred = designblocks::blurPlanOf(entities_, block, size).has_value();
  // When clipped, the raster is filled over the whole frame and the path is cut on canvas_ at the
  // end, so the outline does not take on the raster's resolution or get blurred. Otherwise the
  // path is drawn into the raster and its edge is part of what the effects work on.
  const bool clipped = blurred || (!effected && fillPaintIsOpaque(fill, size));
  gfx::Path content;
  if (clipped) content.addRect(gfx::Rect{0.0f, 0.0f, size.x, size.y});
  gfx::Canvas& offscreen = *surface->getCanvas();
  // The shift comes first so that it counts in raster pixels. With x0 at 40 and a scale of 2,
  // local x 25 lands on 50 - 40 = 10.
  offscreen.translate(-float(window.x0), -float(window.y0));
  offscreen.scale(toRaster.x, toRaster.y);
  drawFill(offscreen, block, fill, clipped ? content : path, size);
  std::optional<gfx::ReducedPicture> cells;
  if (withCells) {
    cells = drawFillCells(block, fill, clipped ? content : path, size, extent, *withCells);
    if (!cells) return;
  }
  // The surface's own pixels, worked on in place where only a blur runs.
  std::optional<gfx::Bitmap> pixels = surface->detachPixels();
  if (run) pixels = run->applyToPixels(std::move(*pixels), {window.x0, window.y0}, cells ? &*cells : nullptr);
  if (!pixels || pixels->empty()) return;
  const auto image = gfx::Image::makeFromBitmap(std::move(*pixels));
  if (!image) return;
  // Set before the save, so local is still the matrix of canvas_ after the restore.
  canvas_.setMatrix(local);
  const int saved = canvas_.save();
  if (clipped) canvas_.clipPath(path, gfx::ClipOp::Intersect, true);
  // Placed as the whole raster would be, so that a part shows its pixels
  // where the whole does.
  canvas_.drawImagePart(image, {gfx::Matrix::scale(1.0f / toRaster.x, 1.0f / toRaster.y), {window.x0, window.y0}},
                        gfx::SamplingOptions::linear());
  canvas_.restoreToCount(saved);
}

// Draws the same fill a second time at one pixel per blur cell, limited to the cells that the blur
// reads. Gives nothing when the surface or its pixels cannot be had.
std::optional<gfx::ReducedPicture> TreeDrawer::drawFillCells(
    ecs::Entity block, ecs::Entity fill, const gfx::Path& path, glm::vec2 size, glm::ivec2 extent,
    const designblocks::BlockEffectRun::InputWithCells& input) {
  const gfx::FilterRect& cells = input.cells;
  auto surface = gfx::Surface::makeRaster(cells.width(), cells.height());
  if (!surface || surface->getCanvas() == nullptr) return std::nullopt;
  const gfx::CellGrid grid(input.cell, extent);
  gfx::Canvas& canvas = *surface->getCanvas();
  // Points pass through these steps from the last to the first: local units to raster pixels, plus
  // the grid's offset, divided by the cell, less the first cell. With a scale of 2, an offset of
  // 3, cells of 8 and x0 at 1, local x 30.5 becomes 61, 64, 8 and then 7.
  canvas.translate(-float(cells.x0), -float(cells.y0));
  canvas.scale(1.0f / float(grid.cell), 1.0f / float(grid.cell));
  canvas.translate(float(grid.offset.x), float(grid.offset.y));
  canvas.scale(float(extent.x) / size.x, float(extent.y) / size.y);
  drawFill(canvas, block, fill, path, size);
  const std::optional<gfx::Bitmap> pixels = surface->detachPixels();
  if (!pixels || pixels->empty()) return std::nullopt;
  gfx::ReducedPicture reduced{grid.cell, extent, gfx::EffectImage::fromPixmap(pixels->pixmap())};
  reduced.cells.origin = {cells.x0, cells.y0};
  // The extent counts the cells of the whole raster, not just those drawn here; the origin says
  // where the drawn ones begin.
  reduced.cells.extent = grid.extentInCells(extent);
  gfx::fillCellsOffThePicture(reduced);
  return reduced;
}

// Maps the canvas's device clip back through local and on to raster pixels. The result is widened
// by 2 pixels on each side and cut to the raster, so in a raster 400 wide a shown span of 100 to
// 250 becomes 98 to 252.
gfx::FilterRect TreeDrawer::shownRasterPixels(const gfx::Matrix& local, glm::vec2 toRaster, glm::ivec2 extent) const {
  const gfx::FilterRect raster{0, 0, extent.x, extent.y};
  const gfx::Rect clip = canvas_.getDeviceClipBounds();
  if (clip.isEmpty()) return {};
  const auto inverse = local.invert();
  // Without a usable flat inverse the visible part cannot be worked out, so the whole raster
  // counts as shown.
  if (!inverse || local.hasPerspective() || !inverse->isFinite()) return raster;
  const gfx::Rect shown = inverse->mapRect(clip);
  const gfx::FilterRect pixels = gfx::deviceBounds(gfx::Matrix::scale(toRaster.x, toRaster.y), shown.left,
                                                   shown.top, shown.right, shown.bottom);
  return gfx::intersect(gfx::outset(pixels, 2, 2), raster);
}

// Returns false before canvas_ is touched, so the caller can go on with a raster.
bool TreeDrawer::drawGradientStrip(ecs::Entity fill, const gfx::Path& path, glm::vec2 size, const gfx::Matrix& local,
                                   float density) {
  const auto paint = makeFillPaint(entities_, spots_, fill, size);
  if (!paint) return false;
  const auto strip = gfx::makeGradientStrip(*paint, gfx::Rect{0.0f, 0.0f, size.x, size.y},
                                            gfx::Matrix::scale(density, density) * local);
  if (!strip) return false;
  canvas_.setMatrix(local);
  const int saved = canvas_.save();
  // The clip must come before the concat: the path is in local units, while the image is drawn in
  // the strip's own.
  canvas_.clipPath(path, gfx::ClipOp::Intersect, true);
  canvas_.concat(strip->toArea);
  canvas_.drawImage(strip->image, 0.0f, 0.0f, gfx::SamplingOptions::linear());
  canvas_.restoreToCount(saved);
  return true;
}

// The lookup captures this drawer and hands out pointers into effectImages_, so neither may go
// away while a run uses it. An entry is stored whatever its status, so a URI that failed is not
// loaded again by later lookups.
designblocks::EffectImageLookup TreeDrawer::lookupEffectImage() {
  return [this](const std::string& uri) -> designblocks::EffectImageLoad {
    auto found = effectImages_.find(uri);
    if (found == effectImages_.end()) found = effectImages_.emplace(uri, loadEffectImage(services_, uri)).first;
    const LoadedEffectImage& table = found->second;
    return {table.status, table.image ? &*table.image : nullptr};
  };
}

bool TreeDrawer::drawHeldFill(gfx::Canvas& canvas, const types::Color& color, bool overprint, const gfx::Path& path,
                              float tolerance, gfx::Paint& paint) const {
  gfx::DocumentColors* inks = canvas.documentColors();
  if (inks == nullptr || isMasked(color) || !gfx::canHold(path)) return false;
  const auto ink = inkColorOf(color, spots_, options_.deviceCMYK, overprint);
  if (!ink) return false;
  gfx::HeldFill held = gfx::holdFill(path, canvas.getTotalMatrix(), tolerance);
  // Taken before held is moved into the key below.
  const gfx::Path standIn = gfx::standInOf(held.bounds);
  const auto key = inks->keyOfHeldFill(asUnderlayerInk(*ink), std::move(held));
  if (!key) return false;
  // The paint is changed only once a key exists, which leaves it untouched for the caller on every
  // false return.
  paint.setColor(*key);
  canvas.drawPath(standIn, paint);
  return true;
}

// Masked colours, colours without an ink and canvases without document colours end in the screen
// colour, or in full transparency for an underlayer.
gfx::Color4f TreeDrawer::paintColor(gfx::Canvas& canvas, const types::Color& color, bool overprint,
                                    bool underlayer) const {
  gfx::DocumentColors* inks = canvas.documentColors();
  if (inks != nullptr && !isMasked(color)) {
    if (const auto ink = inkColorOf(color, spots_, options_.deviceCMYK, overprint)) {
      if (!underlayer) return inks->keyOf(*ink);
      // The underlayer is drawn in the normal way and multiplied on by the
      // document's inks: only in its key colour.
      const gfx::Color4f key = inks->keyOf(asUnderlayerInk(*ink));
      const auto* entry = inks->find(key.r, key.g, key.b);
      if (entry != nullptr && entry->info.underlayer) return key;
    }
  }
  // Where it prints no ink, an underlayer shows nothing.
  if (underlayer) return {1.0f, 1.0f, 1.0f, 0.0f};
  return screenColor(color);
}

}  // namespace qor::render::tree_drawing
