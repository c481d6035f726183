/*
 * Turns a byte count into whole MiB and compares it with the limit in the main registry's
 * settings, or in the default settings when no main entities service is registered.
 */
#include "engine/render/effect_memory_budget.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"

namespace qor::render {

std::optional<Error> checkEffectMemory(core::ServiceRegistry& services, ecs::Entity block, std::uint64_t bytes) {
  auto* main = services.getService<entities::MainEntitiesService>();
  const settings::QORSettings& settings = main ? settings::getSettings(main->registry) : settings::defaultSettings;
  // Rounds up, so a partly used MiB counts as a full one: 1 byte and 1048576 bytes both give 1,
  // while 1048577 bytes give 2.
  const std::uint64_t mib = std::min<std::uint64_t>((bytes + (1u << 20) - 1) >> 20, std::numeric_limits<std::int64_t>::max());
  return settings::checkSettingLimit(settings.effects.maxMemoryMiB, "effects/maxMemoryMiB",
                                     fmt::format("The memory in MiB that the effects of block {} take",
                                                 ecs::toIntegral(block)),
                                     std::int64_t(mib));
}

}  // namespace qor::render
