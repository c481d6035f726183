/*
 * Adds the document and folder entries to a file count and reports an error just when the sum
 * exceeds a positive limit.
 */
#include "engine/settings/archive_entry_budget.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "engine/settings/setting_limits.h"

namespace qor::settings {

std::optional<Error> checkArchivedFileCount(const QORSettings& settings, std::string_view what, std::size_t files,
                                            std::source_location location) {
  const int limit = settings.archival.maxEntryCount;
  if (limit <= 0) return std::nullopt;
  constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  // Capping at the largest int64 keeps the addition and the later cast from overflowing. With a
  // limit of 10, 2 files pass and 3 give 11.
  const std::size_t entries =
      files > kLargest - kArchiveEntriesBesideResources ? kLargest : files + kArchiveEntriesBesideResources;
  if (entries <= std::size_t(limit)) return std::nullopt;
  return checkSettingLimit(limit, "archival/maxEntryCount", fmt::format("{} with a document and its folders", what),
                           static_cast<std::int64_t>(entries), location);
}

}  // namespace qor::settings
