// Limits held by integer settings ("text/maxLength", "buffers/maxSize"...):
// a size or count from outside is checked against its limit before any
// work starts, and refused with an error that names the setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::settings {

// Nothing when `value` is within `limit` (a limit of 0 or less sets none),
// else "UTILS.SETTING_LIMIT_EXCEEDED": "<what> <value> is above the limit
// of <limit> set by "<keyPath>"." The error carries the caller's location.
std::optional<Error> checkSettingLimit(int limit, std::string_view keyPath, std::string_view what, std::int64_t value,
                                       std::source_location location = std::source_location::current());

// Nothing for a text of `length` UTF-8 bytes within "text/maxLength", else
// the error above ("Text length <length> is above ...").
std::optional<Error> checkTextLength(const QORSettings& settings, std::size_t length,
                                     std::source_location location = std::source_location::current());

}  // namespace qor::settings
