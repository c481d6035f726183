// A libzip source of an entry deflated by an EntryDeflate rather than by
// the library's own deflate, which the library copies into the archive as
// it is: the records it writes around it are those of its own deflate of
// the same bytes, the level bits apart. As with the library's own, an entry
// whose stream ends within the library's first read (8 KiB) but does not
// shrink it is stored.
#pragma once

#include <cstdint>

#include "engine/archives/entry_deflating.h"

struct zip;
struct zip_source;

namespace qor::scene::archival {

// The library's reads: an entry whose stream is shorter than one read and
// no shorter than the entry is stored.
inline constexpr std::uint64_t kStoredUnshrunkLimit = 8192;

struct DeflatedEntrySource {
  zip_source* source = nullptr;
  // The entry is to be stored (the source then gives its bytes as they are).
  bool stored = false;
};

// A source over `bytes`, which must outlive the archive's close, as must
// `deflate`; an empty one when memory ran out. An entry above
// kStoredUnshrunkLimit is deflated once the library reads it, and its
// stream released once it is read.
DeflatedEntrySource deflatedEntrySource(zip* archive, const void* bytes, std::uint64_t size,
                                        const EntryDeflate& deflate);

}  // namespace qor::scene::archival
