// The steps of the scene render frame that decide which blocks are drawn,
// in which order and inside which page regions: the render list (with the
// culling walk when viewport culling is active), its drawing order and
// visibility filter, the grouping by page, the page regions, the crop
// pages, the drawing of the top-level entries with group layers, and the
// export fallback. Their working data is the frame's SceneRenderScratch.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

struct BlockDrawPass;
struct SceneRenderScratch;

// Steps 1 to 4: fills renderList (sorted by GlobalSortingOrder, invisible
// blocks removed), culledPages, pageContents and topLevel. Returns whether
// the list came from the culling walk.
bool collectRenderList(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, ecs::Entity root,
                       std::uint32_t mode, SceneRenderScratch& scratch);

// Step 5: one PageInfo per page of pageContents. `cameraMatrix` maps world
// coordinates to camera pixels; the viewport is (0, 0, width, height).
void computePageRegions(entities::SceneEntitiesService& scene, const glm::mat4& cameraMatrix, float width,
                        float height, bool lowZoom, SceneRenderScratch& scratch);

// Step 6: the pages of the blocks in crop edit mode.
void collectCropPages(entities::SceneEntitiesService& scene, SceneRenderScratch& scratch);

// Step 7: every top-level entry, pages confined to their regions and their
// groups composited in layers.
void drawTopLevel(const BlockDrawPass& pass, SceneRenderScratch& scratch);

// Step 8: in a frame drawn for an export (its request says so) with no
// top-level entry left, every block of the render list directly, outside
// page regions but with the group layers of step 7.
void drawExportFallback(const BlockDrawPass& pass, const SceneRenderScratch& scratch);

}  // namespace qor::editor
