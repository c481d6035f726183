// Limits held by integer settings ("text/maxLength", "buffers/maxSize"...):
// a size or count from outside is checked against its limit before any
// work starts, and refused with an error that names the setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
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

// Nothing when the string the pieces make one after another, written into
// a document, keeps to the longest token a load of it takes
// ("documents/maxTokenLength", counted as written: types::jsonStringLength),
// so that a document that holds it loads again with the same settings;
// else "UTILS.SETTING_LIMIT_EXCEEDED" ("<what> length as written in a
// document <n> is above the limit of <m> set by "documents/maxTokenLength".").
std::optional<Error> checkWrittenLength(const QORSettings& settings, std::string_view what,
                                        std::span<const std::string_view> pieces);
std::optional<Error> checkWrittenLength(const QORSettings& settings, std::string_view what, std::string_view value);

}  // namespace qor::settings
