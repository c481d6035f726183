// What one drawing of the scene asks for: the canvas it goes to (the
// caller's own: the display canvas of a frame, the raster surface, SVG
// document or PDF page of an export, the one-pixel canvas of an offscreen
// pass), what is drawn into it, and how.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/export_context.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"

namespace qor::entities {

struct FrameRequest {
  // Where the drawing goes: not owned, the caller's for the time of the
  // request. Null draws nothing.
  gfx::Canvas* canvas = nullptr;
  // The scene, drawn through its camera as a frame shows it. An offscreen
  // pass marks it for export while the systems run.
  ecs::Entity scene = ecs::nullEntity;
  // When set, this block's hierarchy is drawn alone (an export) in place
  // of the scene's frame.
  ecs::Entity block = ecs::nullEntity;
  // A scene's frame is drawn at this scale of its canvas (a preview surface
  // smaller than the camera's resolution); an offscreen pass scales its
  // canvas by it while the systems draw.
  float scale = 1.0f;
  // A block: world coordinates to the canvas's device units; with
  // `worldOrigin`, world coordinates less that block's world translation
  // (render::BlockDrawOptions).
  gfx::Matrix worldToDevice;
  ecs::Entity worldOrigin = ecs::nullEntity;

  // What the export that asks for the drawing is, if any.
  ExportContext exportContext;
  // Pixels per device unit of the pictures the drawing makes (a PDF page
  // draws them at its resolution).
  float rasterDensity = 1.0f;
  // PDF pages for simple viewers: fills other than solid colours are drawn
  // as pictures.
  bool rasterizeFills = false;
  // The canvas is a PDF page.
  bool pdfPage = false;
  // A PDF page prints CMYK colours as device CMYK (and spot colours with
  // CMYK components over a CMYK alternate).
  bool deviceCMYK = false;
  // Pictures are drawn from their full decode, never from a reduced copy
  // chosen for the size the canvas shows them at: a PDF page holds them at
  // their own pixels, whatever its points come to.
  bool fullResolutionPictures = false;
};

}  // namespace qor::entities
