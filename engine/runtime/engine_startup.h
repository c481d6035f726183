// The first and last steps of an engine that a host creates through the
// facade: its start settings with what follows from them, and clearing its
// registries when it goes.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::runtime {

// Why an engine cannot start with these settings, or nothing: a base path
// that setSettingString refuses (holding U+0000, which no folder's name
// holds, or beyond "text/maxLength").
std::optional<Error> refusedStartSettings(const settings::QORSettings& settings);

// Stores the start settings in the engine-global registry (the base path
// as settings::basePathAsUri keeps it) and tells their listeners; points
// ICU at the data bundle below the settings' base path (once per process,
// see below); gives the cut-contour spot colours their RGB approximations.
void applyStartSettings(core::ServiceRegistry& services, const settings::QORSettings& settings);

// Announces every entity of the scene registry, then of the engine-global
// registry, as destroyed (last to first) and clears each; then runs the
// engine's clean-ups.
void clearEngineRegistries(core::ServiceRegistry& services);

}  // namespace qor::runtime
