// How the archive writer deflates an entry: the raw deflate stream (no zlib
// or gzip wrapper) of the entry's whole bytes, made in one call, and the
// compression option bits of the ZIP records (general purpose bits 1 and 2)
// that describe the level it was made at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace qor::scene::archival {

struct DeflatedBytes {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

struct EntryDeflate {
  // The stream, or nothing when memory ran out.
  std::function<std::optional<DeflatedBytes>(std::span<const std::uint8_t>)> deflate;
  // 0: normal, 2: maximum, 4: fast, 6: super fast.
  std::uint16_t levelBits = 0;
};

// The deflate of the archives the engine writes: libdeflate's level 6, in
// about 0.7 of the time zlib's level 6 takes over a scene document (and
// under half of what its level 9 takes), whose stream is 3% to 5% longer
// than zlib's level 6 gives and 5% to 9% longer than its level 9.
EntryDeflate archiveEntryDeflate();

}  // namespace qor::scene::archival
