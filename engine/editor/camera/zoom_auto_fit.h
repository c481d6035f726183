// Zoom auto-fit: one block per scene whose camera zoom follows the block's
// size and the view's size every frame. The operations switch it on, off
// and query it; the system does the fitting.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/system.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/result/result.h"

namespace qor::editor {

// Fits the block along `axis`, keeping the paddings (screen points) free;
// every other auto-fit of the block's scene ends first. Horizontal keeps
// only the left and right paddings, Vertical only the top and bottom ones.
// "BLOCK.UNKNOWN", then "EDITOR.PADDING_NOT_FINITE".
Result<void> enableZoomAutoFit(core::ServiceRegistry& services, ecs::Entity block, ZoomAutoFitAxis axis, float left,
                               float top, float right, float bottom);

// Ends the block's auto-fit; for a scene also that of every block of the
// scene. "EDITOR.ZOOM_AUTO_FIT_NOT_ENABLED" when there was none; the errors
// of the type lookup for an unknown block or one that is not a design block.
Result<void> disableZoomAutoFit(core::ServiceRegistry& services, ecs::Entity block);

// Whether the block (for a scene: the scene or any of its blocks) is
// auto-fitted.
Result<bool> isZoomAutoFitEnabled(core::ServiceRegistry& services, ecs::Entity block);

// The zoom that fits a block of `blockWidth` x `blockHeight` design units
// into a view of `resolution` device pixels less the insets and paddings
// (screen points, times `pixelRatio`); sizes below 1 count as 1.
float autoFitZoom(const ZoomAutoFit& fit, float viewWidth, float viewHeight, float pixelRatio,
                  const float insets[4], float blockWidth, float blockHeight);

// Fits the block last in ZoomAutoFit's storage, unless a page is being
// transformed or the camera is animated; writes the zoom only when it
// changes.
class ZoomAutoFitSystem final : public entities::System<ZoomAutoFitSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
