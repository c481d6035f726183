// How much an archive from outside may make the engine hold: the bytes of
// one entry and of all entries together, how many times an entry may grow
// when it is inflated, how many entries there may be and how long their
// names. Both ways of
// reading an archive check an archive's central directory against them
// before they inflate anything, and count the bytes while they inflate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result/result.h"

namespace qor::settings {
struct QORSettings;
}  // namespace qor::settings

namespace qor::scene::archival {

struct ZipStreamEntry;

struct ArchiveLimits {
  std::uint64_t maxEntrySize = 1ull << 30;
  std::uint64_t maxTotalSize = 1ull << 30;
  std::uint64_t maxEntryCount = 10000;
  // Uncompressed bytes per compressed byte; entries (and archives) of at
  // most kRatioExemptSize uncompressed bytes may grow more.
  std::uint64_t maxCompressionRatio = 250;
  // The bytes of one entry's name, refused as its record is read.
  std::uint64_t maxEntryNameLength = 4096;
  // maxEntrySize and maxTotalSize were grown with the blocks a document may
  // make ("documents/maxBlocks", settings::grownWithBlocks).
  bool sizesGrownWithBlocks = false;
};

inline constexpr std::uint64_t kRatioExemptSize = 1ull << 20;

// The limits of the "archival/max..." settings; a value of 0 or less means
// no limit. The sizes grow with "documents/maxBlocks", as the budgets of
// the document they hold do (settings::grownWithBlocks).
ArchiveLimits archiveLimits(const settings::QORSettings& settings);

// Whether `size` bytes inflated out of `compressed` grow more than `limits`
// let an entry or an archive grow.
bool growsBeyondRatio(std::uint64_t size, std::uint64_t compressed, const ArchiveLimits& limits);

// What the refusal of a size beyond maxEntrySize or maxTotalSize adds to
// its words where the limit grew with the blocks: " (a limit that grows
// with "documents/maxBlocks")", else nothing.
std::string_view grownNote(const ArchiveLimits& limits);

// "UTILS.SETTING_LIMIT_EXCEEDED" for a part of an archive beyond the limit
// of one "archival/max..." setting: "<what> <value> is above the limit of
// <limit> set by "<setting>".". A value beyond the largest signed 64-bit
// integer is told as a floating-point number.
Error archiveLimitError(std::string what, std::uint64_t value, std::uint64_t limit, std::string_view setting);

// Why an archive is refused: its records are inconsistent (entries that
// overlap each other or the central directory), or it would hold more than
// the limits allow (then `beyondLimit` is the error that names the setting,
// and `reason` its words).
struct ArchiveRefusal {
  std::string reason;
  std::optional<Error> beyondLimit;
};

// Checks the entries, sorted by their local header offsets, against each
// other, the central directory at `centralDirectoryOffset` and the limits,
// and records in each entry where the next record begins.
std::optional<ArchiveRefusal> checkArchiveLayout(std::vector<ZipStreamEntry>& entries,
                                                 std::uint64_t centralDirectoryOffset, std::uint64_t archiveSize,
                                                 const ArchiveLimits& limits);

}  // namespace qor::scene::archival
