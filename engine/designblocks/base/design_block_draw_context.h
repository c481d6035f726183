// The per-frame drawing state that the scene render system hands to every
// IDesignBlock::draw of a frame.
#pragma once

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::designblocks {

struct DesignBlockDrawContext {
  // The frame's canvas, with the camera transform applied.
  gfx::Canvas* canvas = nullptr;
  // The camera zoom changed since the previous frame while viewport culling
  // is active in interactive mode.
  bool zoomChanged = false;
};

}  // namespace qor::designblocks
