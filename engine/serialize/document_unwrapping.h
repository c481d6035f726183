// The first reading stage of every door that takes a scene or a block-set
// document: a "QOR2" envelope (the prefix and at least one byte more) is
// Base64-decoded and read again, as often as it encloses another; bytes
// that begin with zstd's magic number (0xFD2FB528, little-endian) are
// decompressed, and any others are the document's text as they are (a
// stream that begins with a skippable frame too: zstd is recognised by its
// magic alone). The stage is one for the scene door and the block door, so
// that the two read one input alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::serialize {

struct UnwrappedDocument {
  // The text the stage made (a "QOR2" envelope's or a decompression's);
  // nothing where the bytes are the text as they are.
  std::optional<std::string> text;
  // Whether the text came out of a decompression, read within the document
  // limits as it came out (decompressDocumentText: an object opened, or the
  // "QOR1" envelope).
  bool checked = false;
};

// Whether the stage makes a text of `bytes`: a "QOR2" envelope, or a zstd
// frame where `services` has a compression service.
bool isWrappedDocument(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes);

// The stage for `bytes`. A decompression that fails gives
// "EDITOR.SCENE_DECOMPRESS_FAILED" at either door; a text that comes out
// beyond the limits gives the door's own error `reader` (the scene's or the
// block set's "not a valid serialization") with the limit.
Result<UnwrappedDocument> unwrapDocument(core::ServiceRegistry& services, std::span<const std::uint8_t> bytes,
                                         ErrorId reader);

}  // namespace qor::serialize
