// The offscreen update before an export draws: one pass of every top-level
// system outside the frame loop, presenting nothing, so that layout,
// transforms and block states are current. Every caller that needs the
// scene up to date without a frame (export set-up, probing a frame, the
// offscreen update) runs this one routine.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::render {

void primeSceneForExport(core::ServiceRegistry& services);

}  // namespace qor::render
