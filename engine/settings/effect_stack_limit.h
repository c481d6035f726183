// The budget of a block's effect stack ("effects/maxPerBlock"): every effect
// of the stack is drawn, each over the block's whole picture, so an export
// costs as much again for each (10,000 effects made one export of 17 s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::settings {

// Nothing when a stack of `count` effects is within the budget (or it sets
// none), else "UTILS.SETTING_LIMIT_EXCEEDED": "Block <block>'s effect count
// <count> is above the limit of <max> set by "effects/maxPerBlock"." The
// error carries the caller's location.
std::optional<Error> checkEffectStackLength(const QORSettings& settings, std::uint32_t block, std::size_t count,
                                            std::source_location location = std::source_location::current());

}  // namespace qor::settings
