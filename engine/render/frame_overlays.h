// The parts of the scene render frame that only interactive editing shows:
// the crop overlay, the dimming of everything outside the pages, the page
// decorations and the build version text. None draws in export or
// thumbnail frames.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::scene {
class SpotColorRegistry;
}
namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

struct BlockDrawPass;
struct SceneRenderScratch;

// Covers everything but the blocks in crop edit mode with the setting
// "cropOverlayColor". Under the camera transform.
void drawCropOverlay(const BlockDrawPass& pass, const scene::SpotColorRegistry* spots);

// Halves the opacity of the scene outside the pages ("page/dimOutOfPageAreas"),
// culled pages in view included.
// Under the camera transform, inside the isolation layer.
void dimOutOfPageAreas(const BlockDrawPass& pass, const SceneRenderScratch& scratch);

// The decoration blocks of every page, over everything else.
void drawPageDecorations(const BlockDrawPass& pass, const SceneRenderScratch& scratch);

// The engine's version in the default font at 12 x r pixels, white with a
// soft black shadow, its right end 15 pixels inside the right edge of the
// safe area and its baseline 15 pixels above its bottom edge; in camera
// pixels (w x h at pixel ratio r). Only with "showBuildVersion"; nothing
// while the font is not available.
void drawBuildVersion(core::ServiceRegistry& services, gfx::Canvas& canvas, const settings::QORSettings& settings,
                      float w, float h, float r);

}  // namespace qor::editor
