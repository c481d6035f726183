#include "engine/settings/effect_stack_limit.h"

#include <fmt/format.h>

#include "engine/settings/setting_limits.h"

namespace qor::settings {

std::optional<Error> checkEffectStackLength(const QORSettings& settings, std::uint32_t block, std::size_t count,
                                            std::source_location location) {
  // A load asks for every block: the words are made only for a refusal.
  const int limit = settings.effects.maxPerBlock;
  if (limit <= 0 || count <= static_cast<std::size_t>(limit)) return std::nullopt;
  return checkSettingLimit(settings.effects.maxPerBlock, "effects/maxPerBlock",
                           fmt::format("Block {}'s effect count", block), std::int64_t(count), location);
}

}  // namespace qor::settings
