// What the engine API does with buffers, addressed by their URIs: the URI
// rule, the bounds checks, the growth rules and the invalidation of what was
// loaded from a buffer's old bytes.
//
// Every change of a buffer's bytes (a write, a new length, a removal, a
// restore) drops the resource entries of every URI that names the buffer's
// id, and takes them out of the image and typeface caches, so that the next
// use reads the current bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::resource {

// A buffer's URI with a copy of its bytes.
using BufferCopy = std::pair<std::string, types::Data>;

// Nothing when the engine may hold `count` buffers: so few that an archive
// of a scene that names every one keeps to the entries its load takes
// ("archival/maxEntryCount", settings/archive_entry_budget.h), else
// "UTILS.SETTING_LIMIT_EXCEEDED" ("The number of archive entries of <count>
// buffers with a document and its folders <n> is above the limit of <m>
// set by "archival/maxEntryCount".").
std::optional<Error> checkBufferCount(core::ServiceRegistry& services, std::size_t count,
                                      std::source_location location = std::source_location::current());

// The URI of a new, empty buffer, or the refusal of checkBufferCount of the
// buffers with it.
Result<std::string> createBufferUri(core::ServiceRegistry& services);

// Errors of every operation that takes a URI: "BLOCK.BUFFER_URI_INVALID"
// for a text that is not a buffer URI (buffer_uri.h), then
// "BLOCK.BUFFER_NOT_FOUND" for an id without a buffer (not for
// destroyBuffer, which succeeds). A failed operation changes nothing.
Result<void> destroyBuffer(core::ServiceRegistry& services, const std::string& uri);
// Writes the bytes at the offset, growing the buffer with zero bytes to the
// end of the write when it is shorter; never shrinks it. An end beyond
// 4294967295 gives "BLOCK.BUFFER_LENGTH_OUT_OF_RANGE" (max 4294967295), a
// growth beyond the setting "buffers/maxSize" "UTILS.SETTING_LIMIT_EXCEEDED"
// (before anything is allocated) and memory that cannot be had
// "BINDING.WASM_MEM_ALLOC_FAILED_BUFFER". The bytes are copied before the
// call returns, so they may be a view of the caller's memory.
Result<void> setBufferData(core::ServiceRegistry& services, const std::string& uri, std::uint32_t offset,
                           const types::Data& bytes);
// `length` bytes from `offset`, sharing the buffer's current bytes (a later
// change of the buffer leaves them alone). "BLOCK.BUFFER_OFFSET_OUT_OF_RANGE"
// for an offset at or past the end (so an empty buffer cannot be read),
// "BLOCK.BUFFER_LENGTH_OUT_OF_RANGE" for an end past it.
Result<types::Data> getBufferData(core::ServiceRegistry& services, const std::string& uri, std::uint32_t offset,
                                  std::uint32_t length);
// Cuts the tail or appends zero bytes; a growth beyond "buffers/maxSize"
// gives "UTILS.SETTING_LIMIT_EXCEEDED", memory that cannot be had
// "BINDING.WASM_MEM_ALLOC_FAILED_BUFFER".
Result<void> setBufferLength(core::ServiceRegistry& services, const std::string& uri, std::uint32_t length);
Result<std::uint32_t> getBufferLength(core::ServiceRegistry& services, const std::string& uri);
// Every buffer with a copy of its bytes, by ascending id.
std::vector<BufferCopy> cloneBuffers(core::ServiceRegistry& services);
// Replaces the whole set of buffers by the listed ones (for a repeated URI
// the later entry wins). Every URI is read first: the first one that is no
// buffer URI fails the call with "BLOCK.BUFFER_URI_INVALID" and nothing
// changes. The listed buffers and those that go are invalidated.
Result<void> restoreBuffers(core::ServiceRegistry& services, const std::vector<BufferCopy>& buffers);

// Drops what was loaded from the buffer's bytes (see above).
void invalidateBuffer(core::ServiceRegistry& services, std::uint32_t id);

}  // namespace qor::resource
