// The parts of the scene render frame that only interactive editing shows:
// the crop overlay, the dimming of everything outside the pages and the
// page decorations. None draws in export or thumbnail frames.
#pragma once

namespace qor::scene {
class SpotColorRegistry;
}

namespace qor::editor {

struct BlockDrawPass;
struct SceneRenderScratch;

// Covers everything but the blocks in crop edit mode with the setting
// "cropOverlayColor". Under the camera transform.
void drawCropOverlay(const BlockDrawPass& pass, const scene::SpotColorRegistry* spots);

// Halves the opacity of the scene outside the pages ("page/dimOutOfPageAreas").
// Under the camera transform, inside the isolation layer.
void dimOutOfPageAreas(const BlockDrawPass& pass, const SceneRenderScratch& scratch);

// The decoration blocks of every page, over everything else.
void drawPageDecorations(const BlockDrawPass& pass, const SceneRenderScratch& scratch);

}  // namespace qor::editor
