// The hit-test systems the engine's schedule names. Owed by the hit testing,
// selection and input area: until it is built they compute no hit-test data
// and no hits. Their records are in engine/model/hittest/.
#pragma once

#include "engine/model/hittest/hittest_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::hittest {

class SelectionToHitpointSystem final : public shells::UnbuiltSystem<SelectionToHitpointSystem> {};
class SelectionFrameToHitFrameSystem final : public shells::UnbuiltSystem<SelectionFrameToHitFrameSystem> {};
class HitTestDataGenerationSystem final : public shells::UnbuiltSystem<HitTestDataGenerationSystem> {};
class HitTestDataUpdateSystem final : public shells::UnbuiltSystem<HitTestDataUpdateSystem> {};
class AlphaCoverageUpdateSystem final : public shells::UnbuiltSystem<AlphaCoverageUpdateSystem> {};
class HitTestSystem final : public shells::UnbuiltSystem<HitTestSystem> {};

}  // namespace qor::hittest
