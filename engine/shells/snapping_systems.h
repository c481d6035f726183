// Snapping components and systems the engine's schedule names. Owed by the
// transform editing and snapping area: until it is built these are plain
// records and the systems snap nothing.
#pragma once

#include "engine/shells/shell_systems.h"

namespace qor::snapping {

struct FinishSnappingTag {};
struct PositionSnappingTag {};

class HandleSnapSystem final : public shells::UnbuiltSystem<HandleSnapSystem> {};
class SnappingCleanupSystem final : public shells::UnbuiltSystem<SnappingCleanupSystem> {};

}  // namespace qor::snapping
