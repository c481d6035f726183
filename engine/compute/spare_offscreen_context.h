// The offscreen GPU context an engine let go of, kept for the next engine of
// the process.
//
// Making an offscreen context costs the driver's set-up of a display and a
// rendering context (about two thirds of making an engine); a host that makes
// engines one after another (one a request, one a test) pays it once. One
// context is kept: a second one let go of while the first waits is destroyed.
// The kept context holds the display open until the process ends.
#pragma once

#include <optional>

#include "engine/compute/egl_context.h"

namespace qor::compute {

// Keeps `handles` for the next offscreen context, or destroys them when one
// is kept already.
void keepSpareOffscreenContext(BaseEGLContext::Handles handles);

// The kept handles, if there are any; the slot is empty afterwards.
std::optional<BaseEGLContext::Handles> takeSpareOffscreenContext();

}  // namespace qor::compute
