// The passes over the whole scene, which the composition root owns and the
// areas below it ask for by this interface: bringing the scene up to date
// outside the frame loop, every system once, the offscreen pass that lets
// loading start, the drawing of a frame request into the caller's canvas,
// and the resources the scene references. The engine registers one
// implementation; an engine assembled from parts (a test's) may have none.
//
// Each pass that runs the systems answers with the witness that the scene
// is up to date (entities::UpToDate), or with the error of a pass entered
// while another one runs (entities::SystemPassGuard). Only operations and
// the areas above them ask for a pass; scripts/check_layers.sh holds that.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/entities/change_counts.h"
#include "engine/entities/frame_request.h"
#include "engine/entities/up_to_date.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/result/result.h"

namespace qor::entities {

class ScenePasses : public core::Service<ScenePasses> {
 public:
  // Runs every top-level system once, by the frame loop's rule, outside the
  // frame loop, with the root scene marked as in an implicit update. Unless
  // `force`, nothing runs during playback of a playing block or when
  // implicit updates are switched off.
  virtual Result<UpToDate> bringUpToDate(core::ServiceRegistry& services, bool force) = 0;

  // Runs every system once by the run rule, as a frame's pass does but
  // without command batches, service hooks or the implicit-update mark, so
  // the systems that only a frame runs (playback, video) run too.
  virtual Result<UpToDate> runEverySystem(core::ServiceRegistry& services) = 0;

  // Runs every system once by the run rule, outside the frame loop, with
  // `request.scene` marked for export and the frame drawn into
  // `request.canvas` (scaled by `request.scale`) in place of the display:
  // what the systems and the drawing start loading is under way afterwards,
  // and nothing reaches the screen. Without a canvas the frame does not
  // draw and the systems alone run. The systems read the request, marked
  // as an export, through offscreenRequest() while they run. The scene
  // keeps a SkipCommitTag added here (the next drawn frame removes it),
  // keeps ExportSceneTag only if it had it and gets BlitToScreenTag back if
  // it had it; no request is left for the frame systems afterwards, on
  // every way out. An engine without a compute context only runs its
  // systems.
  virtual Result<UpToDate> runOffscreenPass(core::ServiceRegistry& services, const FrameRequest& request) = 0;

  // Draws the request into its canvas: a block's hierarchy, or the scene's
  // frame through its camera.
  virtual void drawFrame(core::ServiceRegistry& services, const FrameRequest& request) = 0;

  // The request of the offscreen pass that runs, which the systems of the
  // pass read what it draws for from (its canvas, what export it is); null
  // outside offscreen passes.
  virtual const FrameRequest* offscreenRequest() const = 0;

  // The canvas the frame systems draw into in place of the display while an
  // offscreen pass with a canvas runs; null otherwise.
  gfx::Canvas* offscreenCanvas() const {
    const FrameRequest* request = offscreenRequest();
    return request != nullptr ? request->canvas : nullptr;
  }

  // Whether a pass that brings the scene up to date for a read would find
  // what the registries held when their counts were `then`
  // (entities::changeCountsNow): nothing changed since, or only such a pass
  // ran that changed nothing but what it marks its work with, and no work
  // waits outside the registries (resource loads, pending blocks, playback,
  // frame and sample requests, ...). Refused inside a pass, as
  // bringUpToDate is, also when nothing changed.
  virtual Result<bool> unchangedSince(core::ServiceRegistry& services, const ChangeCounts& then) = 0;

  // The non-blank resource URIs the scene's counted blocks use. Nothing
  // when that cannot be told (a block of an unknown type may use anything).
  virtual std::optional<std::unordered_set<std::string>> referencedResources(core::ServiceRegistry& services) = 0;

 protected:
  // The witness of a pass that ran (or was rightly left out).
  static UpToDate witness() { return UpToDate(); }
};

// Brings the scene up to date (ScenePasses::bringUpToDate); an engine
// without scene passes has nothing to bring up to date.
Result<UpToDate> bringSceneUpToDate(core::ServiceRegistry& services, bool force);

// Every system once (ScenePasses::runEverySystem); nothing without scene
// passes.
Result<UpToDate> runEverySystem(core::ServiceRegistry& services);

}  // namespace qor::entities
