// Drawing a block hierarchy into a canvas at the current playback time:
// every visible block in stacking order (a parent before its children,
// children in their list order with the always-on-bottom ones first and the
// always-on-top ones last), each with its fill and stroke on its shape,
// inside a layer for its opacity and blend mode. Groups composite their
// children as one layer, pages and clipped blocks clip their children to
// their frame. Outside exports a failed block shows its error veil in place
// of its content and a loading block its loading overlay over it
// (block_overlays.h). Frames and exports draw through the one entry here;
// each block is drawn with its effective drawing state
// (block_drawing_state.h): in frames as the animation system has it for the
// current playback time, in exports with its animations evaluated at its
// local playback time.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/result/result.h"
#include "engine/types/color.h"

namespace qor::render {

struct BlockDrawOptions {
  // World coordinates to the canvas's device pixels; with `worldOrigin`,
  // world coordinates less that block's world translation.
  gfx::Matrix worldToDevice;
  // Where set, world coordinates are taken relative to this block's origin
  // and each block is drawn with its transforms composed up to it
  // (scene::worldFromOrigin), so that what an export draws does not depend
  // on how far from the world's origin its block lies.
  ecs::Entity worldOrigin = ecs::nullEntity;
  // Export rendering: blocks whose `exportable` flag is off are left out
  // and every page clips its content.
  bool exporting = false;
  // The second pass of a colour-mask export: solid fill and stroke colours
  // equal to this colour are painted white.
  std::optional<types::Color> maskedColor;
  // Drawing outside exports shows the overlays of failed and loading
  // blocks: symbols are sized in logical pixels of `pixelRatio` device
  // pixels, and the loading band moves with the engine clock.
  float pixelRatio = 1.0f;
  double elapsedSeconds = 0.0;
  // False draws failed and loading blocks like any other (frames zoomed
  // far out show no overlays).
  bool statusOverlays = true;
  // Pixels per device unit of the pictures the drawing makes: fills drawn
  // through their effects or blur, drop shadows, and the fills that
  // `rasterizeFills` asks for. A PDF page, whose device unit is the point,
  // draws them at its resolution.
  float rasterDensity = 1.0f;
  // PDF pages for simple viewers: fills other than solid colours are drawn
  // as pictures.
  bool rasterizeFills = false;
  // Outline tracing: the root block is drawn without its stroke and its
  // drop shadow (its descendants keep theirs).
  bool rootWithoutStroke = false;
  // The canvas is a PDF page: translucent text cuts its glyphs out of its
  // background box.
  bool pdfPage = false;
  // A canvas with ink colours (gfx::Canvas::documentColors) prints CMYK
  // colours in device CMYK, and spot colours with CMYK components over a
  // CMYK alternate.
  bool deviceCMYK = false;
  // Image fills draw their pictures from the full decode, not from a
  // reduced copy for the size the canvas shows them at (a PDF page).
  bool fullResolutionPictures = false;
  // Fills drawn through their effects or blur (and those `rasterizeFills`
  // asks for) are worked out only over the part of their raster the
  // canvas's clip shows; true works them out over the whole raster, as a
  // reference for tests (nothing else sets it).
  bool wholeEffectRasters = false;
  // False draws the root alone, without its children, as the frame does
  // for each block of its render list: its fill, stroke and effects inside
  // a layer for its own opacity and blend mode (a group has no content of
  // its own).
  bool withChildren = true;
  // An export's record of the first budget the drawing could not keep
  // (entities::ExportContext::refusal); without one, a fill whose effects
  // would take more memory than "effects/maxMemoryMiB" is drawn without
  // them.
  std::optional<Error>* refusal = nullptr;
};

// Draws `root` and, unless the options say otherwise, its descendants. The
// canvas's save count is the same after the call as before.
void drawBlockTree(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity root,
                   const BlockDrawOptions& options);

}  // namespace qor::render
