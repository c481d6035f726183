// The "buffer://<id>" URIs that address the buffers of the buffer registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::resource {

// The id a buffer URI names: "buffer://" followed by decimal digits only,
// a number from 1 to 4294967295. Anything else ("buffer://7abc",
// "buffer://0", "buffer://-1", "BUFFER://7") names no buffer.
std::optional<std::uint32_t> parseBufferUri(std::string_view text);

// "buffer://" followed by the id in decimal.
std::string bufferUri(std::uint32_t id);

}  // namespace qor::resource
