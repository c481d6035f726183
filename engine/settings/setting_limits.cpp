#include "engine/settings/setting_limits.h"

#include <string>

namespace qor::settings {

std::optional<Error> checkSettingLimit(int limit, std::string_view keyPath, std::string_view what, std::int64_t value,
                                       std::source_location location) {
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

}  // namespace qor::settings
