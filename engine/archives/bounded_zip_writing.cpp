/*
 * Writes a ZIP archive in memory and writes it again with fewer entries deflated until its
 * compression ratios keep to the load limits. checkArchiveEntries first refuses what no packing
 * could mend: too many entries, too long names, too large sizes. Then writeOnce and repacking take
 * turns, the first producing an archive from a Packing, the second reading that archive back to
 * see what deflating really gave and returning the next Packing, or nothing when the archive can
 * stay.
 */
#include "engine/archives/bounded_zip_writing.h"

#include <optional>
#include <set>

#include <fmt/format.h>

#include "engine/archives/zip_memory_archive.h"

namespace qor::scene::archival {

namespace {

// How the entries are written: deflated but for those named in `stored`,
// or all stored.
struct Packing {
  std::set<std::string> stored;
  bool storeAll = false;
};

// The first failure ends the pass, and the writer goes with it. An entry that cannot be added is
// an error only when it has bytes; an empty one is passed over.
Result<types::Data> writeOnce(std::span<const ZipEntryBytes> entries, const Packing& packing) {
  auto writer = ZipMemoryWriter::create();
  if (!writer.hasValue()) return writer.error();
  for (const ZipEntryBytes& entry : entries) {
    const bool store = packing.storeAll || packing.stored.contains(entry.name);
    if (!writer->addFile(entry.name, entry.bytes, entry.size, store) && entry.size > 0) {
      return makeError(ErrorId::SCENE_ARCHIVE_ADD_RESOURCE_FAILED, {{"resource", entry.source}});
    }
  }
  return writer->close();
}

// The packing that keeps `archive` (written with `packing`) within the
// limits, or nothing when it keeps to them as it is.
std::optional<Packing> repacking(const types::Data& archive, const Packing& packing, const ArchiveLimits& limits) {
  const auto reader = ZipMemoryReader::open(archive);
  // An archive that does not open for reading is kept as it was written.
  if (!reader) return std::nullopt;
  Packing next = packing;
  std::uint64_t total = 0;
  for (const ZipMemoryEntry& entry : reader->entries()) {
    // Names already in the set change nothing, so the set grows only when this pass found a new
    // offender.
    if (growsBeyondRatio(entry.size, entry.compressedSize, limits)) next.stored.insert(entry.name);
    total += entry.size;
  }
  // The archive as a whole is judged only once no single entry is newly at fault, since storing
  // those may already bring the total ratio down. With everything stored there is nothing left to
  // try, which ends the loop in writeZipWithinLimits.
  if (next.stored.size() == packing.stored.size()) {
    if (packing.storeAll || !growsBeyondRatio(total, archive.size, limits)) return std::nullopt;
    next.storeAll = true;
  }
  return next;
}

Error beyondLimit(std::string what, std::uint64_t value, std::uint64_t limit, std::string_view setting) {
  Error error = archiveLimitError(std::move(what), value, limit, setting);
  // Relies on archiveLimitError giving an error with at least one entry.
  error.entries()[0].context = "nothing is saved: the archive would not load with these settings";
  return error;
}


}  // namespace

std::optional<Error> checkArchiveEntries(std::span<const ZipEntryBytes> entries, const ArchiveLimits& limits) {
  // The writer adds an entry for each folder the names are in.
  std::set<std::string_view> names;
  // The set counts each folder once: "a/b/c.png" adds itself, "a/" and "a/b/", and "a/d.png" then
  // adds just itself, which makes 4 entries. The views point into `entries`, which outlives the
  // set.
  for (const ZipEntryBytes& entry : entries) {
    const std::string_view name = entry.name;
    names.insert(name);
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
      names.insert(name.substr(0, slash + 1));
    }
  }
  if (names.size() > limits.maxEntryCount) {
    return beyondLimit("The number of archive entries", names.size(), limits.maxEntryCount, "archival/maxEntryCount");
  }
  std::uint64_t total = 0;
  for (const ZipEntryBytes& entry : entries) {
    if (entry.name.size() > limits.maxEntryNameLength) {
      return beyondLimit(fmt::format("Archive entry '{}' name length", entry.name), entry.name.size(),
                         limits.maxEntryNameLength, "archival/maxEntryNameLength");
    }
    if (entry.size > limits.maxEntrySize) {
      return beyondLimit(fmt::format("Archive entry '{}' size{}", entry.name, grownNote(limits)), entry.size,
                         limits.maxEntrySize, "archival/maxEntrySize");
    }
    total += entry.size;
  }
  // The sum is of the sizes before deflating, so the outcome does not depend on the packing.
  if (total > limits.maxTotalSize) {
    return beyondLimit(fmt::format("The archive entries' total size{}", grownNote(limits)), total, limits.maxTotalSize,
                       "archival/maxTotalSize");
  }
  return std::nullopt;
}

Result<types::Data> writeZipWithinLimits(std::span<const ZipEntryBytes> entries, const ArchiveLimits& limits) {
  // Checked once, as names, number and sizes are the same in every pass.
  if (auto refused = checkArchiveEntries(entries, limits)) return std::move(*refused);
  Packing packing;
  // Each pass stores more entries than the one before (at most: the
  // entries that grow too much, then all of them).
  while (true) {
    auto archive = writeOnce(entries, packing);
    if (!archive.hasValue()) return archive;
    auto next = repacking(archive.value(), packing, limits);
    if (!next) return archive;
    packing = std::move(*next);
  }
}

}  // namespace qor::scene::archival
