// The one entry that draws a frame request into its canvas: the frame
// systems call it with the canvas of the frame (the display, a smaller
// preview surface or the canvas of an offscreen pass), every export through
// the composition root's scene passes with its own canvas (a raster
// surface, an SVG document, a PDF page; video frames and thumbnails are
// raster exports).
//
// A request with a block draws that block's hierarchy alone, mapped by the
// request's world-to-device matrix (render::drawBlockTree with the
// request's export flags). A request without one draws the scene's frame:
// the canvas cleared (with the clear colour in interactive frames, else
// transparent), the camera put on it, the render list drawn page by page
// in its sorting order inside a transparent isolation layer (not for an
// SVG export, which draws straight into its document), then the editor's
// overlays, gizmos and the build version in interactive frames only. The
// canvas's save count is the same after the call as before.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/frame_request.h"

namespace qor::render {

void drawFrame(core::ServiceRegistry& services, const entities::FrameRequest& request);

}  // namespace qor::render
