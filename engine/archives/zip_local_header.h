// How an entry's local header and data descriptor must agree with its
// central directory record. The central directory is what the archive is
// judged by (limits, overlaps, names); the local header and descriptor are
// what a reader walking the entries meets, so any difference between them
// is refused: the name, the compression method, the data descriptor flag,
// and the CRC-32 and both sizes. An entry with the data descriptor flag may
// leave CRC-32 and sizes at zero in its local header (as the ZIP format
// has it for writers that learn them only after the data); its descriptor
// after the data must then hold the central directory's values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/archives/zip_records.h"

namespace qor::scene::archival {

// The name and extra field lengths of a local header's fixed 30 bytes.
std::uint64_t localHeaderVariableLength(std::span<const std::uint8_t, 30> fixed);

// Checks the whole local header (its 30 fixed bytes, name and extra field)
// against the entry's central record: nothing when they agree, else why
// not. Sets `zip64` when the header carries a ZIP64 extra field, whose data
// descriptor then holds 8-byte sizes.
std::optional<std::string> compareLocalHeader(std::span<const std::uint8_t> header, const ZipStreamEntry& entry,
                                              bool& zip64);

// The longest data descriptor of the entry: with signature, 16 bytes, or 24
// with ZIP64 sizes; the shortest, without it, 12 or 20.
std::uint64_t longestDataDescriptor(const ZipStreamEntry& entry);
std::uint64_t shortestDataDescriptor(const ZipStreamEntry& entry);

// Checks the data descriptor at the start of `bytes` (as many as there are,
// up to longestDataDescriptor) against the central record and the
// `compressedRead` bytes the entry's data took; the descriptor may be with
// or without its signature. Nothing when it agrees (`length` then holds its
// size), else why not.
std::optional<std::string> compareDataDescriptor(std::span<const std::uint8_t> bytes, const ZipStreamEntry& entry,
                                                 std::uint64_t compressedRead, std::uint64_t& length);

}  // namespace qor::scene::archival
