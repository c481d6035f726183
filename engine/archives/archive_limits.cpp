/*
 * Turns the archival settings into limits and checks an archive's declared sizes and record
 * positions against them, before its contents are inflated. The settings are first converted into
 * a limits record, in which the largest 64-bit number stands for no limit. The layout check then
 * tests counts, sizes and ratios, and after that whether records overlap. It stops at the first
 * problem, and a refusal over a limit also carries an error that names the setting.
 */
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
  // The unlimited case must be answered here: as a plain factor, kUnlimited would still refuse a
  // large size that came out of 0 compressed bytes.
  if (size <= kRatioExemptSize || ratio == kUnlimited) return false;
  // The product can pass 64 bits, so it is formed in 128. With a ratio of 250, 7,000 compressed
  // bytes allow 1,750,000, so 2,000,000 grows too much.
  return static_cast<unsigned __int128>(size) > static_cast<unsigned __int128>(ratio) * compressed;
}

std::optional<ArchiveRefusal> refuse(std::string reason) { return ArchiveRefusal{std::move(reason), std::nullopt}; }

std::optional<ArchiveRefusal> beyond(std::string what, std::uint64_t value, std::uint64_t limit,
                                     std::string_view setting) {
  Error error = archiveLimitError(std::move(what), value, limit, setting);
  // Braced initialisers run left to right, so the text is read before the error is moved away.
  return ArchiveRefusal{error.getMessageText(), std::move(error)};
}


// The times `size` is of `compressed`, rounded up: above a ratio exactly
// where growsTooMuch finds it grew more.
std::uint64_t ratioOf(std::uint64_t size, std::uint64_t compressed) {
  // Rounding up keeps the message true: 2,500,001 bytes out of 10,000 is told as 251 against a
  // limit of 250, where plain division would tell 250. With nothing compressed the size itself is
  // told, which avoids dividing by zero.
  if (compressed == 0) return size;
  return size / compressed + (size % compressed != 0 ? 1 : 0);
}

std::optional<ArchiveRefusal> checkSizes(const std::vector<ZipStreamEntry>& entries, std::uint64_t archiveSize,
                                         const ArchiveLimits& limits) {
  if (entries.size() > limits.maxEntryCount) {
    return beyond("The number of archive entries", entries.size(), limits.maxEntryCount, "archival/maxEntryCount");
  }
  std::uint64_t total = 0;
  for (const ZipStreamEntry& entry : entries) {
    if (entry.uncompressedSize > limits.maxEntrySize) {
      return beyond(fmt::format("Archive entry '{}' size{}", entry.name, grownNote(limits)), entry.uncompressedSize,
                    limits.maxEntrySize, "archival/maxEntrySize");
    }
    if (growsTooMuch(entry.uncompressedSize, entry.compressedSize, limits.maxCompressionRatio)) {
      return beyond(fmt::format("Archive entry '{}' compression ratio (its size over its compressed size)", entry.name),
                    ratioOf(entry.uncompressedSize, entry.compressedSize), limits.maxCompressionRatio,
                    "archival/maxCompressionRatio");
    }
    // The sum stops at the largest 64-bit value instead of wrapping round to a small total that
    // would pass the checks below.
    total = entry.uncompressedSize > kUnlimited - total ? kUnlimited : total + entry.uncompressedSize;
  }
  if (total > limits.maxTotalSize) {
    return beyond(fmt::format("The archive entries' total size{}", grownNote(limits)), total, limits.maxTotalSize,
                  "archival/maxTotalSize");
  }
  // The whole archive is measured against its own file size, so this can refuse an archive whose
  // entries each passed, such as many entries under the exempt size.
  if (growsTooMuch(total, archiveSize, limits.maxCompressionRatio)) {
    return beyond("The archive's compression ratio (its entries' total size over its own size)",
                  ratioOf(total, archiveSize), limits.maxCompressionRatio, "archival/maxCompressionRatio");
  }
  return std::nullopt;
}

}  // namespace

std::string_view grownNote(const ArchiveLimits& limits) {
  return limits.sizesGrownWithBlocks ? " (a limit that grows with \"documents/maxBlocks\")" : "";
}

Error archiveLimitError(std::string what, std::uint64_t value, std::uint64_t limit, std::string_view setting) {
  const auto told = [](std::uint64_t number) -> ErrorArg {
    // Numbers that fit a signed 64-bit integer stay exact; a total that was capped at the 64-bit
    // maximum goes out as a double.
    if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::int64_t(number);
    return double(number);
  };
  return Error(ErrorId::UTILS_SETTING_LIMIT_EXCEEDED,
               {{"what", std::move(what)}, {"value", told(value)}, {"max", told(limit)}, {"setting", std::string(setting)}});
}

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
  // Sizes come first, so an archive that is both too large and overlapping is refused for its
  // size. The loop below needs the entries in order of their local header offsets.
  if (auto sizes = checkSizes(entries, archiveSize, limits)) return sizes;
  // Each entry's local header (30 bytes at least) and stored bytes must end
  // before the next record begins, which also keeps two entries from
  // sharing their bytes.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ZipStreamEntry& entry = entries[i];
    const bool last = i + 1 == entries.size();
    const std::uint64_t next = last ? centralDirectoryOffset : entries[i + 1].localHeaderOffset;
    entry.nextRecordOffset = next;
    // The order of the tests keeps the unsigned subtractions from wrapping. With a header at 100
    // and the next record at 180, 80 bytes lie between; less the 30 of the header, 50 stored bytes
    // fit and 51 are refused.
    if (entry.localHeaderOffset >= next || next - entry.localHeaderOffset < 30 ||
        entry.compressedSize > next - entry.localHeaderOffset - 30) {
      if (last) return refuse(fmt::format("Entry '{}' overlaps the central directory.", entry.name));
      return refuse(fmt::format("Entries '{}' and '{}' overlap.", entry.name, entries[i + 1].name));
    }
  }
  return std::nullopt;
}

}  // namespace qor::scene::archival
