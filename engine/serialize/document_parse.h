// The parse of a document's JSON text from outside (a scene document, a
// block set, a single element), within the limits the engine's settings
// hold ("documents/maxNestingDepth", "documents/maxValues"), and the text of
// a compressed document, read within them as it comes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/decompression_limits.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_limits.h"

namespace qor::compression {
class ICompressionService;
enum class CompressionFormat : std::uint8_t;
}  // namespace qor::compression

namespace qor::settings {
struct QORSettings;
}  // namespace qor::settings

namespace qor::serialize {

// The settings a document is read with by `services` (the default
// settings where they hold none).
const settings::QORSettings& documentSettings(core::ServiceRegistry& services);

// What a document read with `services` may hold (the default settings'
// where they hold no settings).
types::JsonLimits documentLimits(core::ServiceRegistry& services);
// What a compressed document may grow to as it comes out
// (settings::decompressionLimits of the engine's settings).
types::DecompressionLimits documentDecompressionLimits(core::ServiceRegistry& services);

// The most blocks a document read with `services` may make
// ("documents/maxBlocks").
std::size_t documentBlockLimit(core::ServiceRegistry& services);

// The most ancestors a block of a document read with `services` may have
// ("documents/maxHierarchyDepth").
std::size_t documentDepthLimit(core::ServiceRegistry& services);

// Nothing when a document of `blocks` elements is within `limit`, else the
// reader's error `reader` with the limit as its context ("the document
// makes <blocks> blocks, more than the limit of <limit> set by
// "documents/maxBlocks""). The error carries the caller's location.
std::optional<Error> checkDocumentBlocks(std::size_t blocks, std::size_t limit, ErrorId reader,
                                         std::source_location location = std::source_location::current());

// Nothing when every string of `blocks` (just read from a document, in the
// scene registry of `services`) keeps to the budget of its kind
// (designblocks::checkLoadedStrings), else the refusal of the first that
// does not.
std::optional<Error> checkDocumentStrings(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks);

// Parses `text` (followed by a NUL, as a string's bytes are) in place into `document` (types::parseJsonInPlace), the
// members of its top-level object that `keptMembers` does not name (when it
// names any) left out unbuilt. A text that is no JSON gives the reader's
// error `reader` with where and why as its context ("the text is no JSON: a
// member name without its colon at byte 12 of the document"); one beyond
// the limits gives it with the limit as its
// context (types::jsonLimitRefusal), refused where the parse meets the
// first level or value beyond it. The errors carry the caller's location.
// With `stream`, the elements of the array it names go to it as the parse
// meets them (types::JsonElementStream).
Result<void> parseDocumentText(std::span<char> text, rapidjson::Document& document, const types::JsonLimits& limits,
                               ErrorId reader, std::span<const std::string_view> keptMembers = {},
                               types::JsonElementStream* stream = nullptr,
                               std::source_location location = std::source_location::current());

// The text of a compressed document, read within `limits` as it comes out
// of its compression (types::JsonLimitScan): it must open an object, or be
// in the "QOR1" envelope. A text beyond them, or that opens no object, stops
// the decompression there and gives the reader's error `reader` with the
// limit as its context; so does a text that comes out larger than `grown`
// lets it ("the document decompresses to more than the limit of <n> bytes
// set by "documents/maxDecompressedSize"", "the document decompresses to
// more than <r> times its <n> compressed bytes, the limit set by
// "documents/maxCompressionRatio" beyond its first MiB"), stopped as its
// bytes come out; bytes that do not decompress give the error that
// `failed` makes of the compression service's.
Result<std::string> decompressDocumentText(const compression::ICompressionService& compressor,
                                           std::span<const std::uint8_t> bytes, compression::CompressionFormat format,
                                           const types::JsonLimits& limits, const types::DecompressionLimits& grown,
                                           ErrorId reader, const std::function<Error(const Error&)>& failed);

}  // namespace qor::serialize
