#include "engine/settings/list_length_limit.h"

#include <limits>

#include <fmt/format.h>

#include "engine/settings/setting_limits.h"

namespace qor::settings {

std::optional<Error> checkListLength(const QORSettings& settings, std::string_view key, std::size_t count,
                                     std::optional<std::uint32_t> block, std::source_location location) {
  // A load asks for every list: the words are made only for a refusal.
  const int limit = settings.documents.maxListLength;
  if (limit <= 0 || count <= static_cast<std::size_t>(limit)) return std::nullopt;
  const std::string what = block ? fmt::format("Block {}'s number of entries of {}", *block, key)
                                 : fmt::format("The number of entries of {}", key);
  const auto value = count > std::size_t(std::numeric_limits<std::int64_t>::max())
                         ? std::numeric_limits<std::int64_t>::max()
                         : std::int64_t(count);
  return checkSettingLimit(limit, kListLengthSetting, what, value, location);
}

}  // namespace qor::settings
