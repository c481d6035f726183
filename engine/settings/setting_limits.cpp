/*
 * Compares sizes and counts with integer settings and builds one common error when a limit is
 * passed. The text and written-length checks only choose the setting, the wording and the measured
 * value, then leave the verdict to checkSettingLimit.
 */
#include "engine/settings/setting_limits.h"

#include <string>

#include <fmt/format.h>

#include "engine/settings/settings_access.h"
#include "engine/types/json_limits.h"

namespace qor::settings {

std::optional<Error> checkSettingLimit(int limit, std::string_view keyPath, std::string_view what, std::int64_t value,
                                       std::source_location location) {
  // The limit itself is still accepted: with a limit of 100, a value of 100 passes and 101 is
  // refused.
  if (limit <= 0 || value <= std::int64_t(limit)) return std::nullopt;
  return Error(ErrorId::UTILS_SETTING_LIMIT_EXCEEDED,
               {{"what", std::string(what)},
                {"value", value},
                {"max", std::int64_t(limit)},
                {"setting", std::string(keyPath)}},
               location);
}

std::optional<Error> checkTextLength(const QORSettings& settings, std::size_t length, std::source_location location) {
  return checkSettingLimit(settings.text.maxLength, "text/maxLength", "Text length", std::int64_t(length), location);
}

std::optional<Error> checkWrittenLength(const QORSettings& settings, std::string_view what,
                                        std::span<const std::string_view> pieces) {
  // An empty answer means the pieces fit. A token limit of 0 or less reaches this call as the
  // largest size.
  const auto written = types::writtenLengthAbove(pieces, jsonLimits(settings));
  if (!written) return std::nullopt;
  return checkSettingLimit(settings.documents.maxTokenLength, types::kJsonTokenSetting,
                           fmt::format("{} length as written in a document", what), static_cast<std::int64_t>(*written));
}

std::optional<Error> checkWrittenLength(const QORSettings& settings, std::string_view what, std::string_view value) {
  // The span points at the parameter itself, so it must not outlive this call.
  return checkWrittenLength(settings, what, std::span<const std::string_view>(&value, 1));
}

}  // namespace qor::settings
