// The archives the engine writes open again under the limits it reads
// archives with: an entry whose deflated bytes would grow beyond the
// compression ratio a load allows ("archival/maxCompressionRatio", for an
// entry of a long text of one repeated letter) is stored instead, and so is
// every entry when the archive as a whole would grow beyond it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/archives/archive_limits.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::scene::archival {

struct ZipEntryBytes {
  std::string name;
  const void* bytes = nullptr;
  std::uint64_t size = 0;
  // What a failure to add the entry names ("resource").
  std::string source;
};

// Nothing when a load under `limits` takes an archive of `entries` (and an
// entry for each folder their names are in) for their number, the length
// of each one's name, each one's size and their total size; else
// "UTILS.SETTING_LIMIT_EXCEEDED" for the first it does not, its context
// saying that nothing is saved. The growth of deflated entries is left to
// the writer.
std::optional<Error> checkArchiveEntries(std::span<const ZipEntryBytes> entries, const ArchiveLimits& limits);

// The ZIP archive of `entries`, in their order, each deflated unless that
// would break `limits`: "UTILS.SETTING_LIMIT_EXCEEDED", before anything is
// written, where a load under `limits` would refuse the archive for its
// entries' number, the length of one's name, one's size or their total
// size ("Archive entry '<name>' size <n> is above the limit of <m> set by
// "archival/maxEntrySize"."); "SCENE.ARCHIVE_ADD_RESOURCE_FAILED" naming the
// source of an entry that cannot be added, or the errors of
// ZipMemoryWriter::close.
Result<types::Data> writeZipWithinLimits(std::span<const ZipEntryBytes> entries, const ArchiveLimits& limits);

}  // namespace qor::scene::archival
