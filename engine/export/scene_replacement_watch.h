// Exports that run over several update passes (video and sound, image and
// document exports that wait for their pictures, thumbnails) end when a
// scene load or a new scene replaces the scene of their page. A load gives
// its blocks the ids its document holds, so the old page's id may name a
// page of the new scene: the export must neither draw nor mix that page, nor
// give it the playback time and children it kept for the old one.
#pragma once

#include <functional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/connection_disposable.h"
#include "engine/result/error.h"

namespace qor::exports {

// The error such an export ends with: "[the scene was replaced while
// exporting it] Block <page> is unknown."
Error replacedSceneError(ecs::Entity page);

// Calls `replaced` on every scene replacement of the engine for as long as
// the connection lives; nothing without an event dispatcher.
entities::ConnectionDisposable watchSceneReplacements(core::ServiceRegistry& services, std::function<void()> replaced);

}  // namespace qor::exports
