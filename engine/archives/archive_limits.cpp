#include "engine/archives/archive_limits.h"

#include <limits>

#include <fmt/format.h>

#include "engine/archives/zip_records.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t limitOf(int value) { return value > 0 ? std::uint64_t(value) : kUnlimited; }

// Whether `size` bytes grew more than `ratio` times out of `compressed`.
bool growsTooMuch(std::uint64_t size, std::uint64_t compressed, std::uint64_t ratio) {
  if (size <= kRatioExemptSize || ratio == kUnlimited) return false;
  return static_cast<unsigned __int128>(size) > static_cast<unsigned __int128>(ratio) * compressed;
}

std::optional<ArchiveRefusal> refuse(bool tooLarge, std::string reason) {
  return ArchiveRefusal{tooLarge, std::move(reason)};
}

std::optional<ArchiveRefusal> checkSizes(const std::vector<ZipStreamEntry>& entries, std::uint64_t archiveSize,
                                         const ArchiveLimits& limits) {
  if (entries.size() > limits.maxEntryCount) {
    return refuse(true, fmt::format("The archive holds {} entries, more than the {} allowed.", entries.size(),
                                    limits.maxEntryCount));
  }
  std::uint64_t total = 0;
  for (const ZipStreamEntry& entry : entries) {
    if (entry.uncompressedSize > limits.maxEntrySize) {
      return refuse(true, fmt::format("Entry '{}' holds {} bytes, more than the {} an entry may hold.", entry.name,
                                      entry.uncompressedSize, limits.maxEntrySize));
    }
    if (growsTooMuch(entry.uncompressedSize, entry.compressedSize, limits.maxCompressionRatio)) {
      return refuse(true, fmt::format("Entry '{}' inflates from {} to {} bytes, more than {} times its size.",
                                      entry.name, entry.compressedSize, entry.uncompressedSize,
                                      limits.maxCompressionRatio));
    }
    total = entry.uncompressedSize > kUnlimited - total ? kUnlimited : total + entry.uncompressedSize;
  }
  if (total > limits.maxTotalSize) {
    return refuse(true, fmt::format("The archive's entries hold {} bytes, more than the {} allowed.", total,
                                    limits.maxTotalSize));
  }
  if (growsTooMuch(total, archiveSize, limits.maxCompressionRatio)) {
    return refuse(true, fmt::format("The archive's entries hold {} bytes, more than {} times the archive's {}.",
                                    total, limits.maxCompressionRatio, archiveSize));
  }
  return std::nullopt;
}

}  // namespace

bool growsBeyondRatio(std::uint64_t size, std::uint64_t compressed, const ArchiveLimits& limits) {
  return growsTooMuch(size, compressed, limits.maxCompressionRatio);
}

ArchiveLimits archiveLimits(const settings::QORSettings& settings) {
  ArchiveLimits limits;
  limits.maxEntrySize = settings::grownWithBlocks(settings, settings.archival.maxEntrySize);
  limits.maxTotalSize = settings::grownWithBlocks(settings, settings.archival.maxTotalSize);
  limits.sizesGrownWithBlocks = settings::budgetsGrowWithBlocks(settings);
  limits.maxCompressionRatio = limitOf(settings.archival.maxCompressionRatio);
  limits.maxEntryCount = limitOf(settings.archival.maxEntryCount);
  limits.maxEntryNameLength = limitOf(settings.archival.maxEntryNameLength);
  return limits;
}

std::optional<ArchiveRefusal> checkArchiveLayout(std::vector<ZipStreamEntry>& entries,
                                                 std::uint64_t centralDirectoryOffset, std::uint64_t archiveSize,
                                                 const ArchiveLimits& limits) {
  if (auto sizes = checkSizes(entries, archiveSize, limits)) return sizes;
  // Each entry's local header (30 bytes at least) and stored bytes must end
  // before the next record begins, which also keeps two entries from
  // sharing their bytes.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ZipStreamEntry& entry = entries[i];
    const bool last = i + 1 == entries.size();
    const std::uint64_t next = last ? centralDirectoryOffset : entries[i + 1].localHeaderOffset;
    entry.nextRecordOffset = next;
    if (entry.localHeaderOffset >= next || next - entry.localHeaderOffset < 30 ||
        entry.compressedSize > next - entry.localHeaderOffset - 30) {
      if (last) return refuse(false, fmt::format("Entry '{}' overlaps the central directory.", entry.name));
      return refuse(false, fmt::format("Entries '{}' and '{}' overlap.", entry.name, entries[i + 1].name));
    }
  }
  return std::nullopt;
}

}  // namespace qor::scene::archival
