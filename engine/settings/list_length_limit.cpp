#include "engine/settings/list_length_limit.h"

#include <array>
#include <algorithm>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/settings/archive_entry_budget.h"
#include "engine/settings/setting_limits.h"

namespace qor::settings {

namespace {

// The lists whose every entry names a file that an archive holds.
constexpr std::array<std::string_view, 3> kFileLists{"fill/image/sourceSet", "fill/video/sourceSet",
                                                     kTypefaceFontsList};

std::string ownerOf(std::optional<std::uint32_t> block) {
  return block ? fmt::format("Block {}'s number", *block) : std::string("The number");
}

}  // namespace

std::optional<Error> checkListLength(const QORSettings& settings, std::string_view key, std::size_t count,
                                     std::optional<std::uint32_t> block, std::source_location location) {
  // A load asks for every list: the words are made only for a refusal.
  const int limit = settings.documents.maxListLength;
  if (limit > 0 && count > static_cast<std::size_t>(limit)) {
    const auto value = count > std::size_t(std::numeric_limits<std::int64_t>::max())
                           ? std::numeric_limits<std::int64_t>::max()
                           : std::int64_t(count);
    return checkSettingLimit(limit, kListLengthSetting, fmt::format("{} of entries of {}", ownerOf(block), key), value,
                             location);
  }
  const int entries = settings.archival.maxEntryCount;
  // An empty list puts no file into an archive.
  if (entries <= 0 || count == 0 || count + kArchiveEntriesBesideResources <= std::size_t(entries)) return std::nullopt;
  if (std::find(kFileLists.begin(), kFileLists.end(), key) == kFileLists.end()) return std::nullopt;
  return checkArchivedFileCount(settings, fmt::format("{} of archive entries of {} files of {}", ownerOf(block), count, key),
                                count, location);
}

}  // namespace qor::settings
